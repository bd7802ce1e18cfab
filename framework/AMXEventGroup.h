// AMXEventGroup: a group of event flags. Waiters block until any (or all)
// of the requested flags are set, or the time-out passes.
#pragma once

#include "framework/KernelWaits.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace framework {

class AMXEventGroup {
public:
    AMXEventGroup(const char* name, uint32_t initialFlags = 0);
    AMXEventGroup(const AMXEventGroup&) = delete;
    AMXEventGroup& operator=(const AMXEventGroup&) = delete;

    int Set(uint32_t mask);   // sets the flags in mask
    int Clear(uint32_t mask); // clears them
    uint32_t Value() const;
    // Waits until (all ? every : any) flag of mask is set; 0 forever, -1 no
    // wait, > 0 limit. Returns kOk or kTimeout (also once the kernel stops);
    // `seen` gets the flags. Waiting does not clear flags.
    int Wait(uint32_t mask, bool all, int timeoutMs, uint32_t* seen = nullptr);
    const std::string& Name() const { return name_; }

private:
    std::string name_;
    mutable std::mutex mutex_;
    platform::WaitCondition cv_;
    uint32_t flags_;
    kernel::detail::StopWakeHook stopHook_{mutex_, {&cv_}};
};

} // namespace framework
