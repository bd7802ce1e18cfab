// The instrument clock: one time base for every wait, sleep, tick and timer.
//
// It runs in one of three modes:
// - real time (the default): instrument time is the host's steady clock;
// - scaled (`SetTimeScale`, the program's --time-scale): instrument time runs
//   that many times faster than host time;
// - manual (`UseManualClock`, for tests that assemble modules in process):
//   instrument time stands still until the test advances it.
//
// The wall clock is the host's local time at start, advanced by instrument
// time, plus an offset that `SetWallSeconds` changes; the host's own clock is
// never touched.
//
// Every instrument wait blocks in a platform::WaitCondition
// (platform/WaitCondition.h), which asks this clock when its deadline has
// passed. On the manual clock:
// - `AdvanceClockMs(ms)` moves time forward. It wakes every wait, sleep and
//   timer whose deadline falls within the step, one deadline at a time in
//   deadline order, and after each lets the woken instrument threads run
//   until every one of them blocks again. When it returns, the instrument is
//   idle at the new time. `AdvanceClockMs(0)` only lets the instrument run
//   until it is idle (for example after a task was started or posted to).
// - A timed wait or sleep of a thread outside the instrument (the test's own
//   thread) moves the clock itself: it advances, deadline by deadline, until
//   its condition holds or its own deadline is reached. So a test's
//   `SleepMs(60000)`, a `StopKernel` pause or an `AcquireWait(5000)` take no
//   host time beyond the work they let run.
// - A wait without limit of an outside thread never moves the clock.
// Instrument threads are those started by platform::Thread in its
// instrument role (the kernel's tasks and timer service, the audit writer);
// threads that block in host I/O are outside it. An instrument thread that
// keeps running without blocking stalls an advance (for at most 20 s of host
// time, after which the advance goes on and says so on the debug output).
#pragma once

#include <chrono>
#include <cstdint>

namespace platform {

using HostClock = std::chrono::steady_clock;

// A point of instrument time: instrument nanoseconds since the clock's start.
using InstrumentTime = int64_t;

// Sets the speed of instrument time (clamped to 0.1 .. 1000). Later calls
// keep instrument time continuous, and waits already blocked take the new
// speed. On the manual
// clock the scale is kept for later and has no effect.
void SetTimeScale(double scale);
double TimeScale();

// The instrument time now, and `ms` instrument milliseconds from now.
InstrumentTime InstrumentNow();
InstrumentTime InstrumentAfterMs(uint64_t ms);

// Instrument milliseconds since the clock's start.
uint64_t MonotonicMs();
// The 32-bit millisecond tick (wraps after 49 days of instrument time).
inline uint32_t TickMs() {
    return static_cast<uint32_t>(MonotonicMs());
}

// For waits on host I/O that cannot use a WaitCondition: the host time point
// at which `ms` instrument milliseconds from now have passed at the current
// scale (on the manual clock, `ms` host milliseconds).
HostClock::time_point DeadlineAfterMs(uint64_t ms);
// Instrument milliseconds still to go until such a host deadline (0 when past).
uint64_t MsUntil(HostClock::time_point deadline);

// Blocks the calling thread for `ms` instrument milliseconds.
void SleepMs(uint64_t ms);

// Local wall clock as seconds since 1970-01-01 00:00:00 local time.
int64_t WallSeconds();
// Sets the instrument's wall clock; only the offset changes.
void SetWallSeconds(int64_t localSeconds);

// Tests only: switches to the manual clock, which starts where instrument
// time stands. Waits already blocked carry on under it.
void UseManualClock();
bool IsManualClock();
// Tests only, on the manual clock (otherwise nothing happens): moves
// instrument time `ms` forward as described above. Call from a thread outside
// the instrument; one advance runs at a time.
void AdvanceClockMs(uint64_t ms);

// Tests only: restarts the clock as at process start (real time, instrument
// time 0, scale 1, wall clock at the host's local time, no offset).
void ResetClockForTests();

} // namespace platform
