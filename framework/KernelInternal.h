// Kernel-internal links between tasks, timers, the timer service and the
// kernel's process-wide state. Not for modules.
#pragma once

#include <cstdint>

namespace framework {

class AMXTask;

namespace kernel::detail {

// The task list (no-ops while no kernel is initialised).
void AddTask(AMXTask* task);
void RemoveTask(AMXTask* task);

// One expiry of one arming of a timer, as posted to "AMXTimerTask".
struct TimerExpiry {
    uint64_t timerId;
    uint64_t armId;
};

// Host timer service: one thread with a deadline-ordered queue. The first
// expiry comes after firstMs instrument ms, then (periodic) every periodMs.
// Each expiry is posted to "AMXTimerTask". The arm id is the key. Returns
// false when the timer cannot be armed (a periodic timer needs a period).
bool ArmHostTimer(uint64_t firstMs, bool periodic, uint64_t periodMs, TimerExpiry expiry);
void DisarmHostTimer(uint64_t armId);
// Ends the service thread and forgets every armed host timer.
void StopTimerService();

// Runs a posted expiry on "AMXTimerTask": a timer destroyed since, or
// stopped or re-armed since, is not called.
void DeliverTimerExpiry(const TimerExpiry& expiry);

} // namespace kernel::detail

} // namespace framework
