/*
 * Looks up each setup variable afresh at every call and keeps no copy, so a caller sees the
 * current value, or the fallback when the list or the variable is absent.
 */
#include "remote/InstrumentSettings.h"

#include "settings/Settings.h"
#include "settings/VariableIds.h"
#include "settings/VariableTypes.h"

namespace remote {

namespace {

template <typename T> T* Find(uint16_t id) {
    settings::SetupVariableList* list = settings::Variables();
    return list ? list->Find<T>(id) : nullptr;
}

} // namespace

int32_t MachineId() {
    const auto* id = Find<settings::IntegerVariable>(settings::varid::kMachineId);
    return id ? id->Value() : 0;
}

bool PasswordMatches(int32_t candidate) {
    const auto* password = Find<settings::IntegerVariable>(settings::varid::kRs232Pass);
    if (!password) return false;
    // The XOR is 0 only for equal values: 5 ^ 5 = 0, 5 ^ 4 = 1. Being volatile, the variable is
    // really overwritten with 0 below, a store the compiler could otherwise drop.
    volatile uint32_t difference =
        static_cast<uint32_t>(candidate) ^ static_cast<uint32_t>(password->Value());
    const bool match = difference == 0;
    difference = 0;
    return match;
}

framework::EString CommandPrompt() {
    const auto* prompt = Find<settings::StringVariable>(settings::varid::kCommandPrompt);
    return prompt ? prompt->Value() : framework::EString("Cmd> ");
}

framework::EString SerialNumber() {
    const auto* serial = Find<settings::StringVariable>(settings::varid::kSerialNumber);
    return serial ? serial->Value() : framework::EString();
}

} // namespace remote
