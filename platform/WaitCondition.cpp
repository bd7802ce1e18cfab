#include "platform/WaitCondition.h"

#include "platform/ClockInternal.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>

namespace platform {

namespace detail {

void Signal(Waiter& w) {
    w.owner->Unlink(w);
    w.signalled = true;
    if (w.counted && !w.credited) {
        w.credited = true; // running from now on, though its thread has yet to wake
        RunningUp();
    }
    if (w.wakeFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(w.wakeFd, &one, sizeof one);
    }
    w.cv.notify_one();
}

} // namespace detail

void WaitCondition::NotifyOne() {
    if (head_) detail::Signal(*head_);
}

void WaitCondition::NotifyAll() {
    // Ends because each Signal unlinks the current head.
    while (head_)
        detail::Signal(*head_);
}

void WaitCondition::Link(detail::Waiter& w, std::unique_lock<std::mutex>& lock) {
    w.mutex = lock.mutex();
    w.owner = this;
    w.counted = detail::ThisThreadCounted();
    w.prev = tail_;
    w.next = nullptr;
    if (tail_)
        tail_->next = &w;
    else
        head_ = &w;
    tail_ = &w;
    w.listed = true;
}

void WaitCondition::Unlink(detail::Waiter& w) {
    if (!w.listed) return;
    if (w.prev)
        w.prev->next = w.next;
    else
        head_ = w.next;
    if (w.next)
        w.next->prev = w.prev;
    else
        tail_ = w.prev;
    w.prev = w.next = nullptr;
    w.listed = false;
}

// The waiter blocks no more: a wake it did not get from a notifier (a time-out)
// counts it running again.
void WaitCondition::Finish(detail::Waiter& w) {
    Unlink(w);
    if (w.counted && !w.credited) detail::RunningUp();
}

void WaitCondition::Block(std::unique_lock<std::mutex>& lock) {
    detail::Waiter w;
    Link(w, lock);
    if (w.counted) detail::RunningDown();
    w.cv.wait(lock, [&] { return w.signalled; });
    Finish(w);
}

bool WaitCondition::BlockUntil(std::unique_lock<std::mutex>& lock, InstrumentTime deadline) {
    if (InstrumentNow() >= deadline) return false;
    if (!detail::ThisThreadCounted() && IsManualClock()) {
        lock.unlock();
        detail::DriveTowards(deadline);
        lock.lock();
        return true;
    }
    detail::Waiter w;
    Link(w, lock);
    const bool manual = detail::Enqueue(w, deadline);
    if (w.counted) detail::RunningDown();
    if (manual)
        w.cv.wait(lock, [&] { return w.signalled; });
    else
        w.cv.wait_until(lock, detail::HostDeadline(deadline), [&] { return w.signalled; });
    detail::Dequeue(w);
    Finish(w);
    return true;
}

bool WaitCondition::BlockHost(std::unique_lock<std::mutex>& lock, HostClock::time_point deadline) {
    if (HostClock::now() >= deadline) return false;
    detail::Waiter w;
    Link(w, lock);
    if (w.counted) detail::RunningDown();
    w.cv.wait_until(lock, deadline, [&] { return w.signalled; });
    Finish(w);
    return true;
}

namespace {

// Host milliseconds until a host time point, rounded up (the whole interval
// passes), at most INT_MAX.
int PollTimeoutMs(HostClock::time_point deadline) {
    const auto left = deadline - HostClock::now();
    if (left <= HostClock::duration::zero()) return 0;
    const double ms = std::ceil(std::chrono::duration<double, std::milli>(left).count());
    return ms >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(ms);
}

int PollRetrying(pollfd* fds, int count, int timeoutMs) {
    for (;;) {
        const int r = ::poll(fds, static_cast<nfds_t>(count), timeoutMs);
        if (r >= 0 || errno != EINTR) return r;
    }
}

} // namespace

// Like blockUntil, with poll() in place of the condition variable: the wait
// is queued on the clock (which writes `wakeFd` at its deadline on the
// manual clock, or when the clock changes mode or speed), and an instrument
// thread counts as blocked while it polls.
int WaitCondition::BlockPoll(std::unique_lock<std::mutex>& lock, pollfd* fds, int count,
                             InstrumentTime deadline, int wakeFd) {
    const bool timed = deadline != kNoDeadline;
    if (timed && InstrumentNow() >= deadline) {
        lock.unlock();
        const int r = PollRetrying(fds, count, 0);
        lock.lock();
        return r;
    }
    if (timed && !detail::ThisThreadCounted() && IsManualClock()) {
        lock.unlock();
        detail::DriveTowards(deadline);
        const int r = PollRetrying(fds, count, 0);
        lock.lock();
        return r;
    }
    detail::Waiter w;
    Link(w, lock);
    w.wakeFd = wakeFd;
    const bool manual = timed ? detail::Enqueue(w, deadline) : true;
    const int timeoutMs = manual ? -1 : PollTimeoutMs(detail::HostDeadline(deadline));
    if (w.counted) detail::RunningDown();
    lock.unlock();
    const int r = PollRetrying(fds, count, timeoutMs);
    lock.lock();
    if (timed) detail::Dequeue(w);
    Finish(w);
    return r;
}

} // namespace platform
