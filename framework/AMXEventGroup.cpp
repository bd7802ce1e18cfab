#include "framework/AMXEventGroup.h"

#include "framework/KernelStatus.h"

namespace framework {

AMXEventGroup::AMXEventGroup(const char* name, uint32_t initialFlags)
    : name_(name ? name : ""), flags_(initialFlags) {}

int AMXEventGroup::Set(uint32_t mask) {
    std::lock_guard<std::mutex> lock(mutex_);
    flags_ |= mask;
    cv_.NotifyAll();
    return amx::kOk;
}

int AMXEventGroup::Clear(uint32_t mask) {
    std::lock_guard<std::mutex> lock(mutex_);
    flags_ &= ~mask;
    return amx::kOk;
}

uint32_t AMXEventGroup::Value() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return flags_;
}

int AMXEventGroup::Wait(uint32_t mask, bool all, int timeoutMs, uint32_t* seen) {
    std::unique_lock<std::mutex> lock(mutex_);
    // With flags_ 1 and mask 3, any is met and all is not. A zero mask meets all at once and any
    // never.
    auto met = [&] { return all ? (flags_ & mask) == mask : (flags_ & mask) != 0; };
    auto ready = [&] { return met() || !kernel::detail::Running(); };
    if (timeoutMs == amx::kWaitForever)
        cv_.Wait(lock, ready);
    else if (timeoutMs > 0)
        cv_.WaitForMs(lock, static_cast<uint64_t>(timeoutMs), ready);
    if (seen) *seen = flags_;
    // Tested again because the wait also ends on time-out or kernel stop.
    return met() ? amx::kOk : amx::kTimeout;
}

} // namespace framework
