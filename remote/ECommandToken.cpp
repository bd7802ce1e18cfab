#include "remote/ECommandToken.h"

#include "framework/ObjectFramework.h"

namespace remote {

ECommandToken::ECommandToken() {
    SetClassId(kClassId);
}

ECommandToken::ECommandToken(const char* text, uint16_t code) : framework::NamedObject(text, code) {
    SetClassId(kClassId);
}

bool RegisterCommandTokenClass() {
    if (framework::FindClass(ECommandToken::kClassId)) return true;
    return framework::RegisterClass(ECommandToken::kClassId, "ECommandToken",
                                    framework::MakeObject<ECommandToken>);
}

} // namespace remote
