// The setup-variable module's entry for the boot and its accessor.
#pragma once

#include "framework/Forward.h"
#include "framework/ModuleSlot.h"
#include "settings/SetupVariableList.h"
#include "settings/ValueStore.h"
#include "storage/Forward.h"

#include <memory>

namespace settings {

// Registers the six variable classes and EnumPair with the class registry.
void RegisterSetupVariableClasses();

// Boot step 3: registers the classes, creates the list over `values` (the
// record "CONFIG/N480 Vars-2"), loads the definitions (the section "Setup
// Variables" of the resource database), builds the indexes and applies the
// stored values. Returns false when no variable was defined. Calling it
// again replaces the list (tests). `owner` keeps the list and installs it.
bool InitSetupVariables(framework::ModuleOwner<SetupVariableList>& owner,
                        framework::Archive& definitions, std::unique_ptr<ValueStore> values);

// Boot step 3 on the storage volumes: the definitions from "RESOURCE/Setup
// Variables", the values in "CONFIG/N480 Vars-2". Missing or damaged
// definitions leave the list empty (false).
bool InitSetupVariables(framework::ModuleOwner<SetupVariableList>& owner, storage::FileSystem* fs);

// Where the instrument's list is installed; Variables() reads it (null
// before InitSetupVariables and once its owner has let it go; pending saves
// are dropped with it).
framework::ModuleSlot<SetupVariableList>& VariablesSlot();
SetupVariableList* Variables();

} // namespace settings
