#include "platform/Clock.h"

#include "platform/ClockInternal.h"
#include "platform/DebugOutput.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <ctime>
#include <map>
#include <mutex>
#include <thread>

namespace platform {
namespace {

using Nanos = std::chrono::nanoseconds;

// The longest host wait a deadline may ask for (about ten years).
constexpr double kLongestWaitNs = 3.0e17;
constexpr InstrumentTime kNsPerMs = 1000000;
constexpr InstrumentTime kEndOfTime = INT64_MAX / 2;
// How long an advance waits for busy instrument threads before it goes on.
constexpr auto kIdleLimit = std::chrono::seconds(20);

// Real and scaled time: instrument time is piecewise linear in host time,
// from `baseHost` on advancing `scale` times faster, starting at `baseInstrNs`.
struct ClockState {
    std::mutex mutex;
    HostClock::time_point baseHost;
    int64_t baseInstrNs = 0;
    double scale = 1.0;
    int64_t wallStartMs = 0;  // local wall time at instrument time 0
    int64_t wallOffsetMs = 0; // changed by SetWallSeconds
};

// The manual clock and the queue of timed waits. Lock order: a waiter's own
// mutex, then `mutex`, then the clock state's; the queue's owner only
// try-locks a waiter's mutex.
struct Scheduler {
    std::mutex mutex;             // the queue, the mode and its epoch
    std::condition_variable idle; // the running count fell to 0
    std::mutex advancing;         // one advance at a time
    std::multimap<InstrumentTime, detail::Waiter*> queue;
    std::atomic<bool> manual{false};
    std::atomic<InstrumentTime> manualNow{0};
    uint64_t epoch = 1;
    std::atomic<int> running{0};
};

thread_local bool tCounted = false;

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

Scheduler& Sched() {
    static Scheduler* scheduler = new Scheduler;
    return *scheduler;
}

int64_t RealNsLocked(const ClockState& s, HostClock::time_point at) {
    const double hostNs =
        static_cast<double>(std::chrono::duration_cast<Nanos>(at - s.baseHost).count());
    return s.baseInstrNs + static_cast<int64_t>(hostNs * s.scale);
}

InstrumentTime RealNow() {
    ClockState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return RealNsLocked(s, HostClock::now());
}

double ScaleNow() {
    ClockState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.scale;
}

// Wakes the queued waiters that `pick` chooses (the scheduler lock held). A
// waiter whose mutex is busy is retried once the lock has been let go, so
// that it can take itself off the queue.
template <typename Pick> void Fire(std::unique_lock<std::mutex>& lock, Pick pick) {
    Scheduler& k = Sched();
    for (;;) {
        auto it = std::find_if(k.queue.begin(), k.queue.end(), pick);
        if (it == k.queue.end()) return;
        detail::Waiter& w = *it->second;
        if (!w.mutex->try_lock()) {
            lock.unlock();
            std::this_thread::yield();
            lock.lock();
            continue;
        }
        k.queue.erase(it);
        w.queued = false;
        detail::Signal(w);
        w.mutex->unlock();
    }
}

// A new clock mode: the waits queued under the old one wait again.
void ChangeModeLocked(std::unique_lock<std::mutex>& lock) {
    Scheduler& k = Sched();
    const uint64_t old = k.epoch++;
    Fire(lock, [old](const auto& entry) { return entry.second->epoch <= old; });
}

void WaitIdleLocked(std::unique_lock<std::mutex>& lock) {
    Scheduler& k = Sched();
    if (!k.idle.wait_for(lock, kIdleLimit, [&] { return k.running.load() <= 0; }))
        DebugOutput("Manual clock: instrument threads still running after 20 s, advancing\n");
}

// Lets the instrument run until idle, then wakes the waits of the earliest
// queued deadline up to `target` and lets them run. False when none was left
// (time then stands at `target`).
bool Step(InstrumentTime target) {
    Scheduler& k = Sched();
    std::unique_lock<std::mutex> lock(k.mutex);
    WaitIdleLocked(lock);
    if (!k.manual.load()) return false;
    auto first = k.queue.begin();
    if (first == k.queue.end() || first->first > target) {
        if (k.manualNow.load() < target) k.manualNow.store(target);
        return false;
    }
    if (first->first > k.manualNow.load()) k.manualNow.store(first->first);
    const InstrumentTime now = k.manualNow.load();
    Fire(lock, [now](const auto& entry) { return entry.first <= now; });
    WaitIdleLocked(lock);
    return true;
}

InstrumentTime AddMs(InstrumentTime base, uint64_t ms) {
    const uint64_t room = static_cast<uint64_t>(kEndOfTime - std::min(base, kEndOfTime));
    const uint64_t ns = ms > room / kNsPerMs ? room : ms * kNsPerMs;
    return base + static_cast<InstrumentTime>(ns);
}

} // namespace

namespace detail {

bool ThisThreadCounted() {
    return tCounted;
}

void SetThisThreadCounted(bool counted) {
    tCounted = counted;
}

void RunningUp() {
    Sched().running.fetch_add(1);
}

void RunningDown() {
    Scheduler& k = Sched();
    if (k.running.fetch_sub(1) == 1 && k.manual.load()) {
        std::lock_guard<std::mutex> lock(k.mutex);
        k.idle.notify_all();
    }
}

HostClock::time_point HostDeadline(InstrumentTime deadline) {
    ClockState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    const HostClock::time_point now = HostClock::now();
    const double left = static_cast<double>(deadline - RealNsLocked(s, now));
    if (left <= 0) return now;
    // Rounded up, so that the whole instrument interval has passed then.
    const double hostNs = std::min(std::ceil(left / s.scale), kLongestWaitNs);
    return now + Nanos(static_cast<int64_t>(hostNs));
}

bool Enqueue(Waiter& w, InstrumentTime deadline) {
    Scheduler& k = Sched();
    std::lock_guard<std::mutex> lock(k.mutex);
    w.epoch = k.epoch;
    w.slot = k.queue.emplace(deadline, &w);
    w.queued = true;
    return k.manual.load();
}

void Dequeue(Waiter& w) {
    Scheduler& k = Sched();
    std::lock_guard<std::mutex> lock(k.mutex);
    if (!w.queued) return;
    k.queue.erase(w.slot);
    w.queued = false;
}

void DriveTowards(InstrumentTime deadline) {
    std::lock_guard<std::mutex> advancing(Sched().advancing);
    Step(deadline);
}

} // namespace detail

void SetTimeScale(double scale) {
    if (std::isnan(scale)) return;
    if (scale < 0.1) scale = 0.1;
    if (scale > 1000.0) scale = 1000.0;
    Scheduler& k = Sched();
    std::unique_lock<std::mutex> lock(k.mutex);
    {
        ClockState& s = State();
        std::lock_guard<std::mutex> clock(s.mutex);
        const HostClock::time_point now = HostClock::now();
        s.baseInstrNs = RealNsLocked(s, now);
        s.baseHost = now;
        s.scale = scale;
    }
    if (!k.manual.load()) ChangeModeLocked(lock); // blocked waits take the new speed
}

double TimeScale() {
    return ScaleNow();
}

InstrumentTime InstrumentNow() {
    Scheduler& k = Sched();
    if (k.manual.load()) return k.manualNow.load();
    return RealNow();
}

InstrumentTime InstrumentAfterMs(uint64_t ms) {
    return AddMs(InstrumentNow(), ms);
}

uint64_t MonotonicMs() {
    const InstrumentTime ns = InstrumentNow();
    return ns > 0 ? static_cast<uint64_t>(ns / kNsPerMs) : 0;
}

HostClock::time_point DeadlineAfterMs(uint64_t ms) {
    const HostClock::time_point now = HostClock::now();
    const double scale = IsManualClock() ? 1.0 : ScaleNow();
    double hostNs = std::ceil(static_cast<double>(ms) * 1.0e6 / scale);
    if (hostNs > kLongestWaitNs) hostNs = kLongestWaitNs;
    return now + Nanos(static_cast<int64_t>(hostNs));
}

uint64_t MsUntil(HostClock::time_point deadline) {
    const HostClock::time_point now = HostClock::now();
    if (deadline <= now) return 0;
    const double scale = IsManualClock() ? 1.0 : ScaleNow();
    const double hostNs =
        static_cast<double>(std::chrono::duration_cast<Nanos>(deadline - now).count());
    return static_cast<uint64_t>(std::ceil(hostNs * scale / 1.0e6));
}

void SleepMs(uint64_t ms) {
    std::mutex mutex;
    WaitCondition never;
    std::unique_lock<std::mutex> lock(mutex);
    never.WaitForMs(lock, ms, [] { return false; });
}

int64_t WallSeconds() {
    const int64_t instrMs = static_cast<int64_t>(MonotonicMs());
    ClockState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    const int64_t wallMs = s.wallStartMs + instrMs + s.wallOffsetMs;
    // Floor division: a wall time before 1970 still counts whole seconds down.
    return wallMs >= 0 ? wallMs / 1000 : -((-wallMs + 999) / 1000);
}

void SetWallSeconds(int64_t localSeconds) {
    const int64_t instrMs = static_cast<int64_t>(MonotonicMs());
    ClockState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.wallOffsetMs = localSeconds * 1000 - (s.wallStartMs + instrMs);
}

void UseManualClock() {
    Scheduler& k = Sched();
    std::unique_lock<std::mutex> lock(k.mutex);
    if (k.manual.load()) return;
    k.manualNow.store(std::max<InstrumentTime>(RealNow(), 0));
    k.manual.store(true);
    ChangeModeLocked(lock);
}

bool IsManualClock() {
    return Sched().manual.load();
}

void AdvanceClockMs(uint64_t ms) {
    Scheduler& k = Sched();
    if (!k.manual.load()) return;
    const bool counted = detail::ThisThreadCounted();
    if (counted) detail::RunningDown(); // an instrument thread waits here too
    {
        std::lock_guard<std::mutex> advancing(k.advancing);
        const InstrumentTime target = AddMs(k.manualNow.load(), ms);
        while (Step(target)) {
        }
    }
    if (counted) detail::RunningUp();
}

void ResetClockForTests() {
    Scheduler& k = Sched();
    std::unique_lock<std::mutex> lock(k.mutex);
    {
        ClockState& s = State();
        std::lock_guard<std::mutex> clock(s.mutex);
        Restart(s);
    }
    k.manual.store(false);
    k.manualNow.store(0);
    ChangeModeLocked(lock);
}

} // namespace platform
