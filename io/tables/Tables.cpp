/*
 * Holds the process's one table list in a function-local static and gives out non-owning pointers
 * to it. The list exists from LoadTables until ShutdownTables, and lookups outside that span give
 * null.
 */
#include "io/tables/Tables.h"

#include "framework/NamedObjectList.h"
#include "framework/ObjectFramework.h"
#include "io/tables/CalPoint.h"
#include "io/tables/LITable.h"
#include "io/tables/Polynomial.h"
#include "storage/LoadList.h"

#include <memory>

namespace tables {
namespace {

std::unique_ptr<NamedObjectList>& List() {
    static std::unique_ptr<NamedObjectList> list;
    return list;
}

} // namespace

void RegisterTableClasses() {
    RegisterClass(Polynomial::kClassId, "Polynomial", &MakeObject<Polynomial>);
    RegisterClass(LITable::kClassId, "LITable", &MakeObject<LITable>);
    CalPointList::RegisterClasses();
}

NamedObjectList& LoadTables(FileSystem* fs) {
    // The previous list is destroyed here, so references and pointers to it from earlier calls
    // must no longer be used.
    List() = std::make_unique<NamedObjectList>();
    if (fs)
        storage::LoadList(*List(), *fs, EString("RESOURCE/Tables"),
                          NamedObjectList::kNameIndex | NamedObjectList::kIdIndex);
    return *List();
}

NamedObjectList* Tables() {
    return List().get();
}

void ShutdownTables() {
    List().reset();
}

// The class ID must match exactly before the static_cast; an object with another ID gives null,
// even if its class derives from Polynomial.
Polynomial* AsPolynomial(NamedObject* object) {
    return object && object->ClassId() == Polynomial::kClassId ? static_cast<Polynomial*>(object)
                                                               : nullptr;
}

LITable* AsTable(NamedObject* object) {
    return object && object->ClassId() == LITable::kClassId ? static_cast<LITable*>(object)
                                                            : nullptr;
}

NamedObject* FindTable(uint16_t id) {
    return List() ? List()->FindById(id) : nullptr;
}

} // namespace tables
