// The object framework's process-wide state: the class registry and the
// default name choice (guarded by the "ROOT" semaphore).
#pragma once

#include "framework/ClassRegistry.h"

#include <cstdint>

namespace framework {

class RootObject;

// Creates "ROOT", the registry (size 97 in the system) and registers the
// three base list classes. Calling it again starts afresh (tests).
void InitObjectFramework(int registrySize);
void ShutdownObjectFramework();

void SetDefaultNameChoice(uint32_t flags);
uint32_t DefaultNameChoice();

bool RegisterClass(uint16_t id, const char* name, ObjectFactory factory);
const ClassInfo* FindClass(uint16_t id);
RootObject* CreateObject(uint16_t id);

template <typename T> RootObject* MakeObject() {
    return new T();
}

} // namespace framework
