#include "settings/Settings.h"

#include "framework/ObjectFramework.h"
#include "settings/VariableTypes.h"

namespace settings {

namespace {
std::unique_ptr<SetupVariableList> gList;
} // namespace

void RegisterSetupVariableClasses() {
    RegisterClass(BooleanVariable::kClassId, "BooleanVariable", MakeObject<BooleanVariable>);
    RegisterClass(IntegerVariable::kClassId, "IntegerVariable", MakeObject<IntegerVariable>);
    RegisterClass(FloatVariable::kClassId, "FloatVariable", MakeObject<FloatVariable>);
    RegisterClass(FloatWarnVariable::kClassId, "FloatWarnVariable",
                  MakeObject<FloatWarnVariable>);
    RegisterClass(classid::kEnumPair, "EnumPair", MakeObject<EnumPair>);
    RegisterClass(EnumVariable::kClassId, "EnumVariable", MakeObject<EnumVariable>);
    RegisterClass(StringVariable::kClassId, "StringVariable", MakeObject<StringVariable>);
}

bool InitSetupVariables(Archive& definitions, std::unique_ptr<ValueStore> values) {
    RegisterSetupVariableClasses();
    gList.reset();
    SetupVariableList::SetCurrent(nullptr);
    gList = std::make_unique<SetupVariableList>(std::move(values));
    gList->LoadDefinitions(definitions);
    gList->LoadValues();
    return gList->Count() > 0;
}

SetupVariableList* Variables() { return gList.get(); }

void ShutdownSetupVariables() { gList.reset(); }

} // namespace settings
