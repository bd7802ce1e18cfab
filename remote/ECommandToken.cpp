#include "remote/ECommandToken.h"

#include "framework/ObjectFramework.h"

namespace remote {

ECommandToken::ECommandToken() {
    SetClassId(kClassId);
}

ECommandToken::ECommandToken(const char* text, uint16_t code) : NamedObject(text, code) {
    SetClassId(kClassId);
}

bool RegisterCommandTokenClass() {
    if (FindClass(ECommandToken::kClassId)) return true;
    return RegisterClass(ECommandToken::kClassId, "ECommandToken", MakeObject<ECommandToken>);
}

} // namespace remote
