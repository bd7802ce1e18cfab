#include "settings/Settings.h"

#include "framework/MemoryArchive.h"
#include "framework/ObjectFramework.h"
#include "settings/ConfigValueStore.h"
#include "settings/VariableTypes.h"
#include "storage/File.h"
#include "storage/SerialArchive.h"

namespace settings {

namespace {
constinit framework::ModuleSlot<SetupVariableList> gSlot;
} // namespace

void RegisterSetupVariableClasses() {
    framework::RegisterClass(BooleanVariable::kClassId, "BooleanVariable",
                             framework::MakeObject<BooleanVariable>);
    framework::RegisterClass(IntegerVariable::kClassId, "IntegerVariable",
                             framework::MakeObject<IntegerVariable>);
    framework::RegisterClass(FloatVariable::kClassId, "FloatVariable",
                             framework::MakeObject<FloatVariable>);
    framework::RegisterClass(FloatWarnVariable::kClassId, "FloatWarnVariable",
                             framework::MakeObject<FloatWarnVariable>);
    framework::RegisterClass(classid::kEnumPair, "EnumPair", framework::MakeObject<EnumPair>);
    framework::RegisterClass(EnumVariable::kClassId, "EnumVariable",
                             framework::MakeObject<EnumVariable>);
    framework::RegisterClass(StringVariable::kClassId, "StringVariable",
                             framework::MakeObject<StringVariable>);
}

bool InitSetupVariables(framework::ModuleOwner<SetupVariableList>& owner,
                        framework::Archive& definitions, std::unique_ptr<ValueStore> values) {
    RegisterSetupVariableClasses();
    owner.Reset();
    SetupVariableList::SetCurrent(nullptr);
    SetupVariableList& list = owner.Create(std::move(values));
    list.LoadDefinitions(definitions);
    list.LoadValues();
    return list.Count() > 0;
}

bool InitSetupVariables(framework::ModuleOwner<SetupVariableList>& owner, storage::FileSystem* fs) {
    if (!fs) return false;
    auto values = std::make_unique<ConfigValueStore>(*fs, framework::EString("CONFIG/N480 Vars-2"));
    storage::SerialArchive definitions(*fs, framework::EString("RESOURCE/Setup Variables"));
    const bool usable =
        definitions.Open(storage::File::kRead) == 0 && !definitions.ChecksumMismatch();
    framework::MemoryArchive none; // missing or damaged definitions: an empty list
    framework::Archive& source = usable ? static_cast<framework::Archive&>(definitions) : none;
    const bool loaded = InitSetupVariables(owner, source, std::move(values));
    if (definitions.IsOpen()) definitions.Close();
    return usable && loaded;
}

framework::ModuleSlot<SetupVariableList>& VariablesSlot() {
    return gSlot;
}

SetupVariableList* Variables() {
    return gSlot.Get();
}

} // namespace settings
