// The instrument's conversion tables: registration of the table classes and
// the table list loaded from the resource section "Tables".
#pragma once

#include "framework/ModuleSlot.h"

#include <cstdint>

class FileSystem;
class LITable;
class NamedObject;
class NamedObjectList;
class Polynomial;

namespace tables {

// Boot step 1: lets stored Polynomial, LITable and CalPoint members be
// recreated.
void RegisterTableClasses();

// Creates the table list (replacing an earlier one) and loads it from
// "RESOURCE/Tables" with name and ID indexes. A missing file system or
// section leaves the list empty. `owner` keeps it. Returns the list.
NamedObjectList& LoadTables(ModuleOwner<NamedObjectList>& owner, FileSystem* fs);
// Where the list is installed; null before LoadTables and once its owner
// has let it go.
ModuleSlot<NamedObjectList>& TablesSlot();
NamedObjectList* Tables();

// Typed views of a member: null unless the object is of that class.
Polynomial* AsPolynomial(NamedObject* object);
LITable* AsTable(NamedObject* object);
// The member with that ID, or null.
NamedObject* FindTable(uint16_t id);

} // namespace tables
