#include "framework/AMXSemaphore.h"

#include "framework/KernelStatus.h"
#include "platform/DebugOutput.h"

namespace framework {

namespace {
constexpr size_t kMaxNameLength = 14;
}

// Only a count from 1 to kMaxCount becomes units; -1 and refused counts leave units_ at 0.
AMXSemaphore::AMXSemaphore(const char* name, int initialCount)
    : name_(name ? name : ""), initial_(initialCount),
      valid_(initialCount >= kResource && initialCount <= kMaxCount),
      units_(initialCount > 0 && initialCount <= kMaxCount ? initialCount : 0) {
    if (name_.size() > kMaxNameLength) name_.resize(kMaxNameLength);
}

AMXSemaphore::~AMXSemaphore() = default;

int AMXSemaphore::Acquire() {
    return AcquireWait(amx::kWaitForever);
}

int AMXSemaphore::AcquireWait(int timeoutMs) {
    if (!valid_) return amx::kSemaphoreError;
    return IsResource() ? AcquireResource(timeoutMs) : AcquireCount(timeoutMs);
}

int AMXSemaphore::AcquireResource(int timeoutMs) {
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(mutex_);
    if (owner_ == self) {
        ++nesting_;
        return amx::kOk;
    }
    auto free = [&] { return owner_ == std::thread::id(); };
    if (timeoutMs == amx::kWaitForever)
        cv_.Wait(lock, free);
    else if (timeoutMs > 0)
        cv_.WaitForMs(lock, static_cast<uint64_t>(timeoutMs), free);
    if (!free()) return amx::kTimeout;
    owner_ = self;
    nesting_ = 1;
    return amx::kOk;
}

int AMXSemaphore::AcquireCount(int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    auto ready = [&] { return units_ > 0 || !kernel::detail::Running(); };
    if (timeoutMs == amx::kWaitForever)
        cv_.Wait(lock, ready);
    else if (timeoutMs > 0)
        cv_.WaitForMs(lock, static_cast<uint64_t>(timeoutMs), ready);
    if (units_ == 0) return amx::kTimeout;
    --units_;
    return amx::kOk;
}

int AMXSemaphore::TryAcquire() {
    if (!valid_ || IsResource()) return amx::kSemaphoreError;
    std::lock_guard<std::mutex> lock(mutex_);
    // An empty count gives kSemaphoreError here, where AcquireWait gives kTimeout.
    if (units_ == 0) return amx::kSemaphoreError;
    --units_;
    return amx::kOk;
}

int AMXSemaphore::Release() {
    if (!valid_) return amx::kSemaphoreError;
    std::unique_lock<std::mutex> lock(mutex_);
    if (IsResource()) {
        if (owner_ != std::this_thread::get_id()) return amx::kSemaphoreError;
        if (--nesting_ > 0) return amx::kOk;
        owner_ = std::thread::id();
    } else {
        if (units_ >= kMaxCount) {
            lock.unlock();
            platform::DebugOutput("Failed to increment semaphore\r\n");
            return amx::kSemaphoreError;
        }
        ++units_;
    }
    // Notified under the lock: a woken waiter may destroy the semaphore.
    cv_.NotifyOne();
    return amx::kOk;
}

bool AMXSemaphore::OwnedByCaller() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return owner_ == std::this_thread::get_id();
}

} // namespace framework
