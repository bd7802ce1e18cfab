// The host timer service behind AMXTimer.
#include "framework/KernelInternal.h"

#include "framework/AMXTask.h"
#include "framework/Kernel.h"
#include "framework/KernelWaits.h"
#include "platform/Clock.h"

#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace kernel::detail {
namespace {

using platform::HostClock;
using Queue = std::multimap<HostClock::time_point, uint64_t>;

struct HostTimer {
    uint64_t timerId;
    HostClock::duration period; // zero: one-shot
    Queue::iterator slot;
};

struct Service {
    std::mutex mutex;
    std::condition_variable cv;
    Queue queue;
    std::unordered_map<uint64_t, HostTimer> timers; // by arm id
    std::thread thread;
    bool stopping = false;
};

// Never destroyed: timers with static storage may disarm at exit.
Service& TheService() {
    static Service* service = new Service;
    return *service;
}

HostClock::duration HostDuration(uint64_t ms) {
    const HostClock::time_point now = HostClock::now();
    return platform::DeadlineAfterMs(ms) - now;
}

void PostExpiry(const TimerExpiry& expiry) {
    AMXTask* task = kernel::TimerTask();
    if (task && Running()) task->Post(&expiry, sizeof expiry);
}

// Takes the earliest due timer, re-queues it when periodic, and returns
// its expiry; false when none is due.
bool TakeDue(Service& s, TimerExpiry& out) {
    const HostClock::time_point now = HostClock::now();
    auto first = s.queue.begin();
    if (first == s.queue.end() || first->first > now) return false;
    const uint64_t armId = first->second;
    const HostClock::time_point due = first->first;
    s.queue.erase(first);
    auto it = s.timers.find(armId);
    out = {it->second.timerId, armId};
    if (it->second.period == HostClock::duration::zero()) {
        s.timers.erase(it);
        return true;
    }
    // Periodic: the next deadline follows the last one (no drift); after a
    // long stall it restarts from now instead of firing a burst.
    HostClock::time_point next = due + it->second.period;
    if (next <= now) next = now + it->second.period;
    it->second.slot = s.queue.emplace(next, armId);
    return true;
}

void ServiceLoop(Service& s) {
    std::unique_lock<std::mutex> lock(s.mutex);
    while (!s.stopping) {
        TimerExpiry expiry{};
        if (TakeDue(s, expiry)) {
            lock.unlock();
            PostExpiry(expiry);
            lock.lock();
        } else if (s.queue.empty()) {
            s.cv.wait(lock);
        } else {
            const HostClock::time_point next = s.queue.begin()->first; // a copy: the node may go
            s.cv.wait_until(lock, next);
        }
    }
}

bool EnsureThreadLocked(Service& s) {
    if (s.thread.joinable()) return true;
    try {
        s.thread = std::thread([&s] { ServiceLoop(s); });
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

} // namespace

bool ArmHostTimer(uint64_t firstMs, bool periodic, uint64_t periodMs, TimerExpiry expiry) {
    if (periodic && periodMs == 0) return false;
    const HostClock::time_point due = platform::DeadlineAfterMs(firstMs);
    const HostClock::duration period =
        periodic ? HostDuration(periodMs) : HostClock::duration::zero();
    Service& s = TheService();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.stopping || !EnsureThreadLocked(s)) return false;
    auto old = s.timers.find(expiry.armId);
    if (old != s.timers.end()) {
        s.queue.erase(old->second.slot);
        s.timers.erase(old);
    }
    const Queue::iterator slot = s.queue.emplace(due, expiry.armId);
    s.timers.emplace(expiry.armId, HostTimer{expiry.timerId, period, slot});
    s.cv.notify_one();
    return true;
}

void DisarmHostTimer(uint64_t armId) {
    Service& s = TheService();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.timers.find(armId);
    if (it == s.timers.end()) return;
    s.queue.erase(it->second.slot);
    s.timers.erase(it);
}

void StopTimerService() {
    Service& s = TheService();
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.stopping = true;
        s.cv.notify_one();
        thread = std::move(s.thread);
    }
    if (thread.joinable()) thread.join();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.queue.clear();
    s.timers.clear();
    s.stopping = false;
}

} // namespace kernel::detail
