// Kernel-internal: the running flag and the hooks through which stopping the
// kernel wakes every blocked kernel wait.
#pragma once

#include "platform/WaitCondition.h"

#include <initializer_list>
#include <mutex>

namespace framework {

namespace kernel::detail {

bool Running();
void SetRunning(bool on);

// Registers a kernel object's mutex and condition variables for the stop
// wake-up for the object's lifetime. Waiters check Running() in their wait
// predicate; clearing the flag then notifies every registered object under
// its own mutex, so no waiter misses it.
class StopWakeHook {
public:
    StopWakeHook(std::mutex& mutex, std::initializer_list<platform::WaitCondition*> cvs);
    ~StopWakeHook();
    StopWakeHook(const StopWakeHook&) = delete;
    StopWakeHook& operator=(const StopWakeHook&) = delete;

    void Wake();

private:
    friend void WakeAllWaiters();
    static constexpr int kMaxCvs = 3;
    std::mutex& mutex_;
    platform::WaitCondition* cvs_[kMaxCvs] = {};
    StopWakeHook* prev_ = nullptr;
    StopWakeHook* next_ = nullptr;
};

// Clears nothing by itself: call after SetRunning(false).
void WakeAllWaiters();

} // namespace kernel::detail

} // namespace framework
