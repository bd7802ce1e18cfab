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

constinit ModuleSlot<NamedObjectList> gSlot;

} // namespace

void RegisterTableClasses() {
    RegisterClass(Polynomial::kClassId, "Polynomial", &MakeObject<Polynomial>);
    RegisterClass(LITable::kClassId, "LITable", &MakeObject<LITable>);
    CalPointList::RegisterClasses();
}

NamedObjectList& LoadTables(ModuleOwner<NamedObjectList>& owner, FileSystem* fs) {
    auto list = std::make_unique<NamedObjectList>();
    if (fs)
        storage::LoadList(*list, *fs, EString("RESOURCE/Tables"),
                          NamedObjectList::kNameIndex | NamedObjectList::kIdIndex);
    return owner.Install(std::move(list));
}

ModuleSlot<NamedObjectList>& TablesSlot() {
    return gSlot;
}

NamedObjectList* Tables() {
    return gSlot.Get();
}

Polynomial* AsPolynomial(NamedObject* object) {
    return object && object->ClassId() == Polynomial::kClassId ? static_cast<Polynomial*>(object)
                                                               : nullptr;
}

LITable* AsTable(NamedObject* object) {
    return object && object->ClassId() == LITable::kClassId ? static_cast<LITable*>(object)
                                                            : nullptr;
}

NamedObject* FindTable(uint16_t id) {
    NamedObjectList* list = Tables();
    return list ? list->FindById(id) : nullptr;
}

} // namespace tables
