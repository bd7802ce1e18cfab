/*
 * Keeps blocked threads in a linked list of waiters and the clock's running count right across
 * each wait. A wait joins at the tail, lowers the count, sleeps on its own condition variable and
 * ends in finish. Signal unlinks a waiter and raises the count on its behalf.
 */
#include "platform/WaitCondition.h"

#include "platform/ClockInternal.h"

namespace platform {

namespace detail {

void Signal(Waiter& w) {
    w.owner->unlink(w);
    w.signalled = true;
    // If the woken thread counted itself instead, the manual clock could find nothing running
    // before it wakes and move on too early.
    if (w.counted && !w.credited) {
        w.credited = true; // running from now on, though its thread has yet to wake
        RunningUp();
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

void WaitCondition::link(detail::Waiter& w, std::unique_lock<std::mutex>& lock) {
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

void WaitCondition::unlink(detail::Waiter& w) {
    // finish comes here again after Signal has unlinked the waiter; its null links would then
    // clear head_ and tail_ and lose the other waiters.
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
void WaitCondition::finish(detail::Waiter& w) {
    unlink(w);
    if (w.counted && !w.credited) detail::RunningUp();
}

void WaitCondition::block(std::unique_lock<std::mutex>& lock) {
    detail::Waiter w;
    link(w, lock);
    if (w.counted) detail::RunningDown();
    w.cv.wait(lock, [&] { return w.signalled; });
    finish(w);
}

bool WaitCondition::blockUntil(std::unique_lock<std::mutex>& lock, InstrumentTime deadline) {
    // The only false result for a passed deadline: a wait that times out returns true, and the
    // caller's next round ends here.
    if (InstrumentNow() >= deadline) return false;
    if (!detail::ThisThreadCounted() && IsManualClock()) {
        lock.unlock();
        detail::DriveTowards(deadline);
        lock.lock();
        return true;
    }
    detail::Waiter w;
    link(w, lock);
    // Queued before the count drops, so a clock advance that RunningDown lets through finds this
    // deadline.
    const bool manual = detail::Enqueue(w, deadline);
    if (w.counted) detail::RunningDown();
    if (manual)
        w.cv.wait(lock, [&] { return w.signalled; });
    else
        w.cv.wait_until(lock, detail::HostDeadline(deadline), [&] { return w.signalled; });
    detail::Dequeue(w);
    finish(w);
    return true;
}

bool WaitCondition::blockHost(std::unique_lock<std::mutex>& lock, HostClock::time_point deadline) {
    if (HostClock::now() >= deadline) return false;
    detail::Waiter w;
    link(w, lock);
    if (w.counted) detail::RunningDown();
    w.cv.wait_until(lock, deadline, [&] { return w.signalled; });
    finish(w);
    return true;
}

} // namespace platform
