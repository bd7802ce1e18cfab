#include "framework/ClassRegistry.h"

namespace framework {

ClassRegistry::ClassRegistry(int size) : slots_(static_cast<size_t>(size > 0 ? size : 1)) {}

int ClassRegistry::ProbeStep(uint16_t id) const {
    const int half = Size() / 2;
    const int step = half > 0 ? (id >> 8) % half : 0;
    return step == 0 ? 1 : step;
}

bool ClassRegistry::Register(uint16_t id, const char* name, ObjectFactory factory) {
    const int n = Size();
    const int home = id % n;
    const int step = ProbeStep(id);
    int slot = home;
    do {
        ClassInfo& e = slots_[static_cast<size_t>(slot)];
        if (!e.used) {
            e.used = true;
            e.id = id;
            e.name = name ? name : "";
            e.factory = factory;
            return true;
        }
        if (e.id == id) return false; // the first registration stays
        slot = (slot + step) % n;
    } while (slot != home);
    return false; // table full: dropped
}

const ClassInfo* ClassRegistry::Find(uint16_t id) const {
    const int n = Size();
    const int home = id % n;
    const int step = ProbeStep(id);
    int slot = home;
    do {
        const ClassInfo& e = slots_[static_cast<size_t>(slot)];
        if (!e.used) return nullptr;
        if (e.id == id) return &e;
        slot = (slot + step) % n;
    } while (slot != home);
    return nullptr;
}

RootObject* ClassRegistry::Create(uint16_t id) const {
    const ClassInfo* e = Find(id);
    // Null for an unknown id and for a class registered without a factory.
    return e && e->factory ? e->factory() : nullptr;
}

} // namespace framework
