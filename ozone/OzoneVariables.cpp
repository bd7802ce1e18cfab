/*
 * Finds setup variables by ID through one typed lookup, Var(). A missing variable list, an unknown
 * ID or a variable of another type all give null, which the value readers turn into the caller's
 * fallback and the other calls into false.
 */
#include "ozone/OzoneVariables.h"

#include "settings/Settings.h"
#include "settings/VariableTypes.h"

namespace ozone {

namespace {

template <typename T> T* Var(uint16_t id) {
    settings::SetupVariableList* vars = settings::Variables();
    // Asking for a float under an integer's ID gives null, not a converted value.
    return vars ? dynamic_cast<T*>(vars->FindVariable(id)) : nullptr;
}

} // namespace

float FloatVar(uint16_t id, float fallback) {
    auto* v = Var<settings::FloatVariable>(id);
    return v ? v->Value() : fallback;
}

int32_t IntVar(uint16_t id, int32_t fallback) {
    auto* v = Var<settings::IntegerVariable>(id);
    return v ? v->Value() : fallback;
}

bool BoolVar(uint16_t id, bool fallback) {
    auto* v = Var<settings::BooleanVariable>(id);
    return v ? v->Value() : fallback;
}

int EnumVar(uint16_t id, int fallback) {
    auto* v = Var<settings::EnumVariable>(id);
    return v ? v->SelectedId() : fallback;
}

bool SetFloatVar(uint16_t id, float value) {
    auto* v = Var<settings::FloatVariable>(id);
    return v && v->SetFloat(value);
}

bool FloatRange(uint16_t id, float& low, float& high) {
    auto* v = Var<settings::FloatVariable>(id);
    // On failure low and high keep the caller's values.
    if (!v) return false;
    low = v->Low();
    high = v->High();
    return true;
}

} // namespace ozone
