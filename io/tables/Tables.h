// The instrument's conversion tables: registration of the table classes and
// the table list loaded from the resource section "Tables".
#pragma once

#include "framework/Forward.h"
#include "framework/ModuleSlot.h"
#include "storage/Forward.h"

#include <cstdint>

namespace io {

class LITable;

} // namespace io

namespace io {

class Polynomial;

namespace tables {

// Boot step 1: lets stored Polynomial, LITable and CalPoint members be
// recreated.
void RegisterTableClasses();

// Creates the table list (replacing an earlier one) and loads it from
// "RESOURCE/Tables" with name and ID indexes. A missing file system or
// section leaves the list empty. `owner` keeps it. Returns the list.
framework::NamedObjectList& LoadTables(framework::ModuleOwner<framework::NamedObjectList>& owner,
                                       storage::FileSystem* fs);
// Where the list is installed; null before LoadTables and once its owner
// has let it go.
framework::ModuleSlot<framework::NamedObjectList>& TablesSlot();
framework::NamedObjectList* Tables();

// Typed views of a member: null unless the object is of that class.
Polynomial* AsPolynomial(framework::NamedObject* object);
LITable* AsTable(framework::NamedObject* object);
// The member with that ID, or null.
framework::NamedObject* FindTable(uint16_t id);

} // namespace tables

} // namespace io
