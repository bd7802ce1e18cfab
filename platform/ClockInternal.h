// Platform-internal: the links between the instrument clock, its waits and
// the instrument threads. Not for other libraries.
#pragma once

#include "platform/Clock.h"
#include "platform/WaitCondition.h"

namespace platform {

namespace detail {

// Whether the calling thread belongs to the instrument (set by
// platform::Thread in its instrument role).
bool ThisThreadCounted();
void SetThisThreadCounted(bool counted);

// The number of instrument threads that are not blocked in a wait, with the
// wakes already given to blocked ones. An advance of the manual clock waits
// for it to fall to 0.
void RunningUp();
void RunningDown();

// The host time point at which an instrument deadline passes at the current
// scale (real or scaled clock).
HostClock::time_point HostDeadline(InstrumentTime deadline);

// Queues a timed waiter (its mutex held) under the current clock mode, so
// that the clock can wake it: at its deadline on the manual clock, or to wait
// again under a new mode. True when the clock is manual.
bool Enqueue(Waiter& w, InstrumentTime deadline);
// Takes a woken waiter (its mutex held) off the queue if it is still there.
void Dequeue(Waiter& w);

// For a timed wait of a thread outside the instrument on the manual clock:
// advances to the earlier of the next queued deadline and `deadline`, wakes
// what is due and lets it run until idle.
void DriveTowards(InstrumentTime deadline);

} // namespace detail

} // namespace platform
