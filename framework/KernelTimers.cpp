// The host timer service behind AMXTimer.
#include "framework/KernelInternal.h"

#include "framework/AMXTask.h"
#include "framework/Kernel.h"
#include "framework/KernelWaits.h"
#include "platform/Clock.h"
#include "platform/Thread.h"
#include "platform/WaitCondition.h"

#include <map>
#include <mutex>
#include <unordered_map>

namespace framework {

namespace kernel::detail {
namespace {

using platform::InstrumentTime;
using Queue = std::multimap<InstrumentTime, uint64_t>;

constexpr InstrumentTime kNsPerMs = 1000000;

struct HostTimer {
    uint64_t timerId;
    InstrumentTime period; // zero: one-shot
    Queue::iterator slot;
};

struct Service {
    std::mutex mutex;
    platform::WaitCondition cv;
    Queue queue;
    std::unordered_map<uint64_t, HostTimer> timers; // by arm id
    platform::Thread thread;
    bool stopping = false;
    uint64_t changes = 0; // a timer was armed: the earliest deadline may have moved
};

// Never destroyed: timers with static storage may disarm at exit.
Service& TheService() {
    static Service* service = new Service;
    return *service;
}

void PostExpiry(const TimerExpiry& expiry) {
    AMXTask* task = kernel::TimerTask();
    if (task && Running()) task->Post(&expiry, sizeof expiry);
}

// Takes the earliest due timer, re-queues it when periodic, and returns
// its expiry; false when none is due.
bool TakeDue(Service& s, TimerExpiry& out) {
    const InstrumentTime now = platform::InstrumentNow();
    auto first = s.queue.begin();
    if (first == s.queue.end() || first->first > now) return false;
    const uint64_t armId = first->second;
    const InstrumentTime due = first->first;
    s.queue.erase(first);
    auto it = s.timers.find(armId);
    out = {it->second.timerId, armId};
    if (it->second.period == 0) {
        s.timers.erase(it);
        return true;
    }
    // Periodic: the next deadline follows the last one (no drift); after a
    // long stall it restarts from now instead of firing a burst.
    InstrumentTime next = due + it->second.period;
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
            continue;
        }
        const uint64_t seen = s.changes;
        auto changed = [&] { return s.stopping || s.changes != seen; };
        if (s.queue.empty()) {
            s.cv.Wait(lock, changed);
        } else {
            const InstrumentTime next = s.queue.begin()->first; // a copy: the node may go
            s.cv.WaitUntil(lock, next, changed);
        }
    }
}

bool EnsureThreadLocked(Service& s) {
    if (s.thread.Joinable()) return true;
    return s.thread.Start([&s] { ServiceLoop(s); }, platform::Thread::Role::Instrument, "timers");
}

} // namespace

bool ArmHostTimer(uint64_t firstMs, bool periodic, uint64_t periodMs, TimerExpiry expiry) {
    if (periodic && periodMs == 0) return false;
    const InstrumentTime due = platform::InstrumentAfterMs(firstMs);
    const InstrumentTime period = periodic ? static_cast<InstrumentTime>(periodMs) * kNsPerMs : 0;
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
    ++s.changes;
    s.cv.NotifyOne();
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
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.stopping = true;
        s.cv.NotifyOne();
    }
    s.thread.Join();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.queue.clear();
    s.timers.clear();
    s.stopping = false;
}

} // namespace kernel::detail

} // namespace framework
