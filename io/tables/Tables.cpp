/*
 * Loads the conversion tables into one list and gives access to it by id. LoadTables fills the
 * list and hands it to an owner, and Tables reads it back through the slot. The list holds objects
 * of different classes, so a caller passes what FindTable returns to AsPolynomial or AsTable,
 * which give null for the wrong class.
 */
#include "io/tables/Tables.h"

#include "framework/NamedObjectList.h"
#include "framework/ObjectFramework.h"
#include "io/tables/CalPoint.h"
#include "io/tables/LITable.h"
#include "io/tables/Polynomial.h"
#include "storage/LoadList.h"

#include <memory>

namespace io {

namespace tables {
namespace {

constinit framework::ModuleSlot<framework::NamedObjectList> gSlot;

} // namespace

void RegisterTableClasses() {
    framework::RegisterClass(Polynomial::kClassId, "Polynomial",
                             &framework::MakeObject<Polynomial>);
    framework::RegisterClass(LITable::kClassId, "LITable", &framework::MakeObject<LITable>);
    CalPointList::RegisterClasses();
}

framework::NamedObjectList& LoadTables(framework::ModuleOwner<framework::NamedObjectList>& owner,
                                       storage::FileSystem* fs) {
    auto list = std::make_unique<framework::NamedObjectList>();
    // Without a file system the list is still installed, just empty.
    if (fs)
        storage::LoadList(*list, *fs, framework::EString("RESOURCE/Tables"),
                          framework::NamedObjectList::kNameIndex |
                              framework::NamedObjectList::kIdIndex);
    // Installed after loading, so the owner does not receive a half-filled list.
    return owner.Install(std::move(list));
}

framework::ModuleSlot<framework::NamedObjectList>& TablesSlot() {
    return gSlot;
}

framework::NamedObjectList* Tables() {
    return gSlot.Get();
}

Polynomial* AsPolynomial(framework::NamedObject* object) {
    // The class id check is what makes the static_cast valid; a null object gives null.
    return object && object->ClassId() == Polynomial::kClassId ? static_cast<Polynomial*>(object)
                                                               : nullptr;
}

LITable* AsTable(framework::NamedObject* object) {
    return object && object->ClassId() == LITable::kClassId ? static_cast<LITable*>(object)
                                                            : nullptr;
}

framework::NamedObject* FindTable(uint16_t id) {
    // The slot can be empty, so null means either no list or no such id.
    framework::NamedObjectList* list = Tables();
    return list ? list->FindById(id) : nullptr;
}

} // namespace tables

} // namespace io
