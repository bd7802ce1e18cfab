/*
 * Owns the single variable list and brings it up in a fixed order: classes, empty list,
 * definitions, stored values. The volume-based entry opens the two sources and hands them to the
 * general one, which does the building.
 */
#include "settings/Settings.h"

#include "framework/MemoryArchive.h"
#include "framework/ObjectFramework.h"
#include "settings/ConfigValueStore.h"
#include "settings/VariableTypes.h"
#include "storage/File.h"
#include "storage/SerialArchive.h"

namespace settings {

namespace {
std::unique_ptr<SetupVariableList> gList;
} // namespace

// Must run before definitions load, because loadMember creates each variable from its class id
// through the registry.
void RegisterSetupVariableClasses() {
    RegisterClass(BooleanVariable::kClassId, "BooleanVariable", MakeObject<BooleanVariable>);
    RegisterClass(IntegerVariable::kClassId, "IntegerVariable", MakeObject<IntegerVariable>);
    RegisterClass(FloatVariable::kClassId, "FloatVariable", MakeObject<FloatVariable>);
    RegisterClass(FloatWarnVariable::kClassId, "FloatWarnVariable", MakeObject<FloatWarnVariable>);
    RegisterClass(classid::kEnumPair, "EnumPair", MakeObject<EnumPair>);
    RegisterClass(EnumVariable::kClassId, "EnumVariable", MakeObject<EnumVariable>);
    RegisterClass(StringVariable::kClassId, "StringVariable", MakeObject<StringVariable>);
}

bool InitSetupVariables(Archive& definitions, std::unique_ptr<ValueStore> values) {
    RegisterSetupVariableClasses();
    // The old list goes first, and its destructor stops its timer before a new list takes over the
    // same record.
    gList.reset();
    SetupVariableList::SetCurrent(nullptr);
    gList = std::make_unique<SetupVariableList>(std::move(values));
    gList->LoadDefinitions(definitions);
    // Stored values are matched to variables by ID, so the definitions have to be in place.
    gList->LoadValues();
    return gList->Count() > 0;
}

bool InitSetupVariables(FileSystem* fs) {
    // Returns before touching anything: an existing list stays.
    if (!fs) return false;
    auto values = std::make_unique<ConfigValueStore>(*fs, EString("CONFIG/N480 Vars-2"));
    SerialArchive definitions(*fs, EString("RESOURCE/Setup Variables"));
    const bool usable = definitions.Open(File::kRead) == 0 && !definitions.ChecksumMismatch();
    MemoryArchive none; // missing or damaged definitions: an empty list
    Archive& source = usable ? static_cast<Archive&>(definitions) : none;
    const bool loaded = InitSetupVariables(source, std::move(values));
    // A file with a checksum mismatch is open yet unusable, so closing depends on IsOpen, not on
    // usable.
    if (definitions.IsOpen()) definitions.Close();
    return usable && loaded;
}

SetupVariableList* Variables() {
    return gList.get();
}

void ShutdownSetupVariables() {
    gList.reset();
}

} // namespace settings
