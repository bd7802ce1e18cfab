#include "framework/ObjectFramework.h"

#include "framework/AMXSemaphore.h"
#include "framework/NamedObject.h"
#include "framework/NamedObjectList.h"
#include "framework/RootObjectList.h"

#include <memory>

namespace framework {

namespace {

struct FrameworkState {
    explicit FrameworkState(int size) : root("ROOT", AMXSemaphore::kResource), registry(size) {}
    AMXSemaphore root;
    ClassRegistry registry;
    uint32_t defaultNameChoice = 0x0400;
};

std::unique_ptr<FrameworkState>& State() {
    static std::unique_ptr<FrameworkState> state;
    return state;
}

FrameworkState& Ensure() {
    // State built here has a registry of size 97 but no base classes registered, as happens on a
    // call after shutdown.
    auto& s = State();
    if (!s) s = std::make_unique<FrameworkState>(97);
    return *s;
}

} // namespace

void InitObjectFramework(int registrySize) {
    // The new state must be in place first, because RegisterClass adds to whatever state is
    // current.
    State() = std::make_unique<FrameworkState>(registrySize);
    RegisterClass(RootObjectList::kClassId, "RootObjectList", &MakeObject<RootObjectList>);
    RegisterClass(NamedObject::kClassId, "NamedObject", &MakeObject<NamedObject>);
    RegisterClass(NamedObjectList::kClassId, "NamedObjectList", &MakeObject<NamedObjectList>);
}

void ShutdownObjectFramework() {
    State().reset();
}

void SetDefaultNameChoice(uint32_t flags) {
    FrameworkState& s = Ensure();
    SemaphoreLock lock(s.root);
    s.defaultNameChoice = flags;
}

uint32_t DefaultNameChoice() {
    FrameworkState& s = Ensure();
    SemaphoreLock lock(s.root);
    // The value is copied out before the lock is released.
    return s.defaultNameChoice;
}

bool RegisterClass(uint16_t id, const char* name, ObjectFactory factory) {
    return Ensure().registry.Register(id, name, factory);
}

const ClassInfo* FindClass(uint16_t id) {
    return Ensure().registry.Find(id);
}

RootObject* CreateObject(uint16_t id) {
    return Ensure().registry.Create(id);
}

} // namespace framework
