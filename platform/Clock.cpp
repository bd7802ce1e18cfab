#include "platform/Clock.h"

#include <cmath>
#include <ctime>
#include <mutex>
#include <thread>

namespace platform {
namespace {

using Nanos = std::chrono::nanoseconds;

// The longest host wait a deadline may ask for (about ten years).
constexpr double kLongestWaitNs = 3.0e17;

// Instrument time is piecewise linear in host time: from `baseHost` on it
// advances `scale` times faster, starting at `baseInstrNs`.
struct ClockState {
    std::mutex mutex;
    HostClock::time_point baseHost;
    int64_t baseInstrNs = 0;
    double scale = 1.0;
    int64_t wallStartMs = 0;  // local wall time at instrument time 0
    int64_t wallOffsetMs = 0; // changed by SetWallSeconds
};

int64_t HostLocalMs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    const time_t seconds = now.tv_sec;
    localtime_r(&seconds, &local);
    const int64_t localSeconds = static_cast<int64_t>(seconds) + local.tm_gmtoff;
    return localSeconds * 1000 + now.tv_nsec / 1000000;
}

void Restart(ClockState& s) {
    s.baseHost = HostClock::now();
    s.baseInstrNs = 0;
    s.scale = 1.0;
    s.wallStartMs = HostLocalMs();
    s.wallOffsetMs = 0;
}

// Never destroyed: threads left running at exit may still read the clock.
ClockState& State() {
    static ClockState* state = [] {
        auto* s = new ClockState;
        Restart(*s);
        return s;
    }();
    return *state;
}

int64_t InstrumentNsLocked(const ClockState& s, HostClock::time_point at) {
    const double hostNs =
        static_cast<double>(std::chrono::duration_cast<Nanos>(at - s.baseHost).count());
    return s.baseInstrNs + static_cast<int64_t>(hostNs * s.scale);
}

double ScaleNow() {
    ClockState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.scale;
}

} // namespace

void SetTimeScale(double scale) {
    if (std::isnan(scale)) return;
    if (scale < 0.1) scale = 0.1;
    if (scale > 1000.0) scale = 1000.0;
    ClockState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    const HostClock::time_point now = HostClock::now();
    s.baseInstrNs = InstrumentNsLocked(s, now);
    s.baseHost = now;
    s.scale = scale;
}

double TimeScale() {
    return ScaleNow();
}

uint64_t MonotonicMs() {
    ClockState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    const int64_t ns = InstrumentNsLocked(s, HostClock::now());
    return ns > 0 ? static_cast<uint64_t>(ns / 1000000) : 0;
}

HostClock::time_point DeadlineAfterMs(uint64_t ms) {
    const HostClock::time_point now = HostClock::now();
    // Rounded up, so that the full instrument interval has passed at the deadline.
    double hostNs = std::ceil(static_cast<double>(ms) * 1.0e6 / ScaleNow());
    if (hostNs > kLongestWaitNs) hostNs = kLongestWaitNs;
    return now + Nanos(static_cast<int64_t>(hostNs));
}

uint64_t MsUntil(HostClock::time_point deadline) {
    const HostClock::time_point now = HostClock::now();
    if (deadline <= now) return 0;
    const double hostNs =
        static_cast<double>(std::chrono::duration_cast<Nanos>(deadline - now).count());
    return static_cast<uint64_t>(std::ceil(hostNs * ScaleNow() / 1.0e6));
}

void SleepMs(uint64_t ms) {
    std::this_thread::sleep_until(DeadlineAfterMs(ms));
}

int64_t WallSeconds() {
    ClockState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    const int64_t instrMs = InstrumentNsLocked(s, HostClock::now()) / 1000000;
    const int64_t wallMs = s.wallStartMs + instrMs + s.wallOffsetMs;
    // Floor division: a wall time before 1970 still counts whole seconds down.
    return wallMs >= 0 ? wallMs / 1000 : -((-wallMs + 999) / 1000);
}

void SetWallSeconds(int64_t localSeconds) {
    ClockState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    const int64_t instrMs = InstrumentNsLocked(s, HostClock::now()) / 1000000;
    s.wallOffsetMs = localSeconds * 1000 - (s.wallStartMs + instrMs);
}

void ResetClockForTests() {
    ClockState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    Restart(s);
}

} // namespace platform
