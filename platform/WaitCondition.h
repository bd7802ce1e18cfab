// WaitCondition: the one blocking wait of the instrument. Every kernel wait,
// sleep and timer blocks here, so that the instrument clock decides when a
// deadline has passed: host time scaled by --time-scale, or a manual clock
// that a test advances (see platform/Clock.h).
//
// It pairs with a std::mutex that guards the waited-for state, like
// std::condition_variable. Every call takes that mutex locked, including the
// notifications: a notifier that changes the state and notifies under the
// mutex can never lose a waiter. Predicates are re-checked after each wake.
#pragma once

#include "platform/Clock.h"

#include <condition_variable>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>

struct pollfd;

namespace platform {

class WaitCondition;

namespace detail {

struct Waiter;
// Wakes a waiter (its mutex held): unlinks it, marks it and counts it running.
void Signal(Waiter& w);

// One blocked wait, on the waiting thread's stack. Guarded by the waited
// mutex; while queued on the manual clock, also by the clock's queue.
struct Waiter {
    std::condition_variable cv;
    std::mutex* mutex = nullptr;
    WaitCondition* owner = nullptr;
    Waiter* prev = nullptr;
    Waiter* next = nullptr;
    bool listed = false;
    bool signalled = false; // notified, or its deadline passed
    bool counted = false;   // an instrument thread: the clock waits for it to block
    bool credited = false;  // its wake has already been counted as running
    uint64_t epoch = 0;     // the clock mode it was queued under
    bool queued = false;
    int wakeFd = -1; // a descriptor wait: an eventfd written when signalled
    std::multimap<InstrumentTime, Waiter*>::iterator slot;
};

} // namespace detail

class DescriptorWait;

// No deadline: a wait without limit.
constexpr InstrumentTime kNoDeadline = std::numeric_limits<InstrumentTime>::max();

class WaitCondition {
public:
    WaitCondition() = default;
    WaitCondition(const WaitCondition&) = delete;
    WaitCondition& operator=(const WaitCondition&) = delete;

    // Blocks until pred() holds.
    template <typename Pred> void Wait(std::unique_lock<std::mutex>& lock, Pred pred) {
        while (!pred())
            Block(lock);
    }
    // Blocks until pred() holds or the instrument clock reaches `deadline`;
    // returns pred(). On the manual clock, a thread outside the instrument
    // (the test itself) moves the clock towards the deadline while it waits.
    template <typename Pred>
    bool WaitUntil(std::unique_lock<std::mutex>& lock, InstrumentTime deadline, Pred pred) {
        while (!pred())
            if (!BlockUntil(lock, deadline)) return pred();
        return true;
    }
    template <typename Pred>
    bool WaitForMs(std::unique_lock<std::mutex>& lock, uint64_t ms, Pred pred) {
        return WaitUntil(lock, InstrumentAfterMs(ms), pred);
    }
    // A limit in host time, whatever the instrument clock does: for safety
    // limits such as a task's stop grace.
    template <typename Pred>
    bool WaitForHostMs(std::unique_lock<std::mutex>& lock, uint64_t ms, Pred pred) {
        const HostClock::time_point deadline = HostClock::now() + std::chrono::milliseconds(ms);
        while (!pred())
            if (!BlockHost(lock, deadline)) return pred();
        return true;
    }

    // With the mutex held. NotifyOne wakes the longest waiter.
    void NotifyOne();
    void NotifyAll();

private:
    friend void detail::Signal(detail::Waiter& w);
    friend class DescriptorWait;
    // poll() on `fds` as a blocked instrument wait (see DescriptorWait);
    // `wakeFd` is written when the clock wakes the wait.
    int BlockPoll(std::unique_lock<std::mutex>& lock, ::pollfd* fds, int count,
                  InstrumentTime deadline, int wakeFd);
    void Block(std::unique_lock<std::mutex>& lock);
    bool BlockUntil(std::unique_lock<std::mutex>& lock, InstrumentTime deadline);
    bool BlockHost(std::unique_lock<std::mutex>& lock, HostClock::time_point deadline);
    void Link(detail::Waiter& w, std::unique_lock<std::mutex>& lock);
    void Unlink(detail::Waiter& w);
    void Finish(detail::Waiter& w);

    detail::Waiter* head_ = nullptr;
    detail::Waiter* tail_ = nullptr;
};

} // namespace platform
