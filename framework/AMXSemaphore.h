// AMXSemaphore: a resource semaphore (initial count -1; recursive for its
// owner) or a counting semaphore (initial count >= 0, at most 10000 units).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

class AMXSemaphore {
public:
    static constexpr int kResource = -1;
    static constexpr int kMaxCount = 10000;

    AMXSemaphore(const char* name, int initialCount);
    virtual ~AMXSemaphore();
    AMXSemaphore(const AMXSemaphore&) = delete;
    AMXSemaphore& operator=(const AMXSemaphore&) = delete;

    int Acquire();
    int AcquireWait(int timeoutMs); // 0 forever, -1 no wait, > 0 limit
    int TryAcquire();               // counting semaphores only
    int Release();

    bool IsResource() const { return initial_ == kResource; }
    bool OwnedByCaller() const;
    const std::string& Name() const { return name_; }

private:
    std::string name_;
    int initial_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    int units_;
    std::thread::id owner_;
    int nesting_ = 0;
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
