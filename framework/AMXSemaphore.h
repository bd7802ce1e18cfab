// AMXSemaphore: a resource semaphore (initial count -1; recursive for its
// owner) or a counting semaphore (initial count >= 0, at most 10000 units).
#pragma once

#include "framework/KernelWaits.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace framework {

class AMXSemaphore {
public:
    static constexpr int kResource = -1;
    static constexpr int kMaxCount = 10000;

    // An initial count below -1 or above kMaxCount makes an invalid
    // semaphore: every operation on it returns kSemaphoreError.
    AMXSemaphore(const char* name, int initialCount);
    virtual ~AMXSemaphore();
    AMXSemaphore(const AMXSemaphore&) = delete;
    AMXSemaphore& operator=(const AMXSemaphore&) = delete;

    int Acquire();
    // 0 forever, -1 no wait, > 0 limit. Once the kernel stops, waits on a
    // counting semaphore end with kTimeout; a resource semaphore keeps its
    // mutual exclusion and waits for its owner's release.
    int AcquireWait(int timeoutMs);
    int TryAcquire(); // counting semaphores only
    int Release();

    bool IsResource() const { return initial_ == kResource; }
    bool OwnedByCaller() const;
    const std::string& Name() const { return name_; }

private:
    int AcquireResource(int timeoutMs);
    int AcquireCount(int timeoutMs);

    std::string name_;
    int initial_;
    bool valid_;
    mutable std::mutex mutex_;
    platform::WaitCondition cv_;
    int units_ = 0;
    std::thread::id owner_;
    int nesting_ = 0;
    kernel::detail::StopWakeHook stopHook_{mutex_, {&cv_}};
};

// Holds a semaphore for a scope.
class SemaphoreLock {
public:
    explicit SemaphoreLock(AMXSemaphore& s) : sem_(s) { sem_.Acquire(); }
    ~SemaphoreLock() { sem_.Release(); }
    SemaphoreLock(const SemaphoreLock&) = delete;
    SemaphoreLock& operator=(const SemaphoreLock&) = delete;

private:
    AMXSemaphore& sem_;
};

} // namespace framework
