// The instrument clock: one time base for every wait, sleep, tick and timer.
//
// Instrument time runs `TimeScale()` times faster than the host's steady
// clock. The wall clock is the host's local time at start, advanced by
// instrument time, plus an offset that `SetWallSeconds` changes; the host's
// own clock is never touched.
#pragma once

#include <chrono>
#include <cstdint>

namespace platform {

using HostClock = std::chrono::steady_clock;

// Sets the speed of instrument time (clamped to 0.1 .. 1000). Call before any
// task starts; later calls keep instrument time continuous.
void SetTimeScale(double scale);
double TimeScale();

// Instrument milliseconds since the clock's start.
uint64_t MonotonicMs();
// The 32-bit millisecond tick (wraps after 49 days of instrument time).
inline uint32_t TickMs() {
    return static_cast<uint32_t>(MonotonicMs());
}

// The host time point at which `ms` instrument milliseconds from now have
// passed. Blocking waits use it as their deadline.
HostClock::time_point DeadlineAfterMs(uint64_t ms);
// Instrument milliseconds still to go until a host deadline (0 when past).
uint64_t MsUntil(HostClock::time_point deadline);

// Blocks the calling thread for `ms` instrument milliseconds.
void SleepMs(uint64_t ms);

// Local wall clock as seconds since 1970-01-01 00:00:00 local time.
int64_t WallSeconds();
// Sets the instrument's wall clock; only the offset changes.
void SetWallSeconds(int64_t localSeconds);

// Tests only: restarts the clock as at process start (instrument time 0,
// scale 1, wall clock at the host's local time, no offset).
void ResetClockForTests();

} // namespace platform
