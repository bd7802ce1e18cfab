#include "settings/Settings.h"

#include "framework/MemoryArchive.h"
#include "framework/ObjectFramework.h"
#include "settings/ConfigValueStore.h"
#include "settings/VariableTypes.h"
#include "storage/File.h"
#include "storage/SerialArchive.h"

namespace settings {

namespace {
constinit ModuleSlot<SetupVariableList> gSlot;
} // namespace

void RegisterSetupVariableClasses() {
    RegisterClass(BooleanVariable::kClassId, "BooleanVariable", MakeObject<BooleanVariable>);
    RegisterClass(IntegerVariable::kClassId, "IntegerVariable", MakeObject<IntegerVariable>);
    RegisterClass(FloatVariable::kClassId, "FloatVariable", MakeObject<FloatVariable>);
    RegisterClass(FloatWarnVariable::kClassId, "FloatWarnVariable", MakeObject<FloatWarnVariable>);
    RegisterClass(classid::kEnumPair, "EnumPair", MakeObject<EnumPair>);
    RegisterClass(EnumVariable::kClassId, "EnumVariable", MakeObject<EnumVariable>);
    RegisterClass(StringVariable::kClassId, "StringVariable", MakeObject<StringVariable>);
}

bool InitSetupVariables(ModuleOwner<SetupVariableList>& owner, Archive& definitions,
                        std::unique_ptr<ValueStore> values) {
    RegisterSetupVariableClasses();
    owner.Reset();
    SetupVariableList::SetCurrent(nullptr);
    SetupVariableList& list = owner.Create(std::move(values));
    list.LoadDefinitions(definitions);
    list.LoadValues();
    return list.Count() > 0;
}

bool InitSetupVariables(ModuleOwner<SetupVariableList>& owner, FileSystem* fs) {
    if (!fs) return false;
    auto values = std::make_unique<ConfigValueStore>(*fs, EString("CONFIG/N480 Vars-2"));
    SerialArchive definitions(*fs, EString("RESOURCE/Setup Variables"));
    const bool usable = definitions.Open(File::kRead) == 0 && !definitions.ChecksumMismatch();
    MemoryArchive none; // missing or damaged definitions: an empty list
    Archive& source = usable ? static_cast<Archive&>(definitions) : none;
    const bool loaded = InitSetupVariables(owner, source, std::move(values));
    if (definitions.IsOpen()) definitions.Close();
    return usable && loaded;
}

ModuleSlot<SetupVariableList>& VariablesSlot() {
    return gSlot;
}

SetupVariableList* Variables() {
    return gSlot.Get();
}

} // namespace settings
