// The configuration description list (product, serial number, versions,
// board, factory-save date, support line) that "V CONFIG" prints and the
// boot builds once the text strings and setup variables are loaded.
#pragma once

#include "framework/Forward.h"
#include "framework/ModuleSlot.h"
#include "storage/Forward.h"

namespace remote {

// Installs the description's hooks (serial number, board type, factory
// date on `fs` when given, reply prefix) and builds the list, replacing an
// earlier one; `owner` keeps it. Returns the number of lines.
int InitConfigDescription(framework::ModuleOwner<framework::NamedObjectList>& owner,
                          storage::FileSystem* fs);
// Where the list is installed: null before InitConfigDescription.
framework::ModuleSlot<framework::NamedObjectList>& ConfigDescriptionSlot();
const framework::NamedObjectList* ConfigDescription();
// Deletes the list and removes the hooks (end of the run, tests).
void ShutdownConfigDescription(framework::ModuleOwner<framework::NamedObjectList>& owner);

} // namespace remote
