// The configuration description list (product, serial number, versions,
// board, factory-save date, support line) that "V CONFIG" prints and the
// boot builds once the text strings and setup variables are loaded.
#pragma once

#include "framework/ModuleSlot.h"

class FileSystem;
class NamedObjectList;

namespace remote {

// Installs the description's hooks (serial number, board type, factory
// date on `fs` when given, reply prefix) and builds the list, replacing an
// earlier one; `owner` keeps it. Returns the number of lines.
int InitConfigDescription(ModuleOwner<NamedObjectList>& owner, FileSystem* fs);
// Where the list is installed: null before InitConfigDescription.
ModuleSlot<NamedObjectList>& ConfigDescriptionSlot();
const NamedObjectList* ConfigDescription();
// Deletes the list and removes the hooks (end of the run, tests).
void ShutdownConfigDescription(ModuleOwner<NamedObjectList>& owner);

} // namespace remote
