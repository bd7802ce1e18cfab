// The class registry: recreates stored objects from their class ids.
// A fixed-size open-addressing table (97 slots in the system).
#pragma once

#include "framework/EString.h"

#include <cstdint>
#include <vector>

namespace framework {

class RootObject;

using ObjectFactory = RootObject* (*)();

struct ClassInfo {
    uint16_t id = 0;
    EString name;
    ObjectFactory factory = nullptr;
    bool used = false;
};

class ClassRegistry {
public:
    explicit ClassRegistry(int size);

    // A second registration of an id keeps the first; a full table drops it.
    bool Register(uint16_t id, const char* name, ObjectFactory factory);
    const ClassInfo* Find(uint16_t id) const;
    RootObject* Create(uint16_t id) const;
    int Size() const { return static_cast<int>(slots_.size()); }

private:
    int ProbeStep(uint16_t id) const;
    std::vector<ClassInfo> slots_;
};

} // namespace framework
