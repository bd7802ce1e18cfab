#include "framework/AMXTimer.h"

#include "framework/KernelInternal.h"
#include "framework/KernelStatus.h"
#include "platform/DebugOutput.h"
#include "platform/WaitCondition.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace framework {

namespace {

constexpr int kArmAttempts = 3;

std::atomic<uint64_t> gTimerIds{0};
std::atomic<uint64_t> gArmIds{0};
std::atomic<uint32_t> gLongestHostPeriod{AMXTimer::kDefaultLongestHostPeriod};

// The live timers, and which of them have a callback running on which thread.
struct TimerRegistry {
    std::mutex mutex;
    platform::WaitCondition cv;
    std::unordered_map<uint64_t, AMXTimer*> live;
    // One entry per delivery in progress. The destructor waits on these, leaving out its own
    // thread so that a callback can destroy its timer.
    std::vector<std::pair<uint64_t, std::thread::id>> running;

    bool RunningElsewhere(uint64_t id) const {
        const std::thread::id self = std::this_thread::get_id();
        return std::any_of(running.begin(), running.end(),
                           [&](const auto& r) { return r.first == id && r.second != self; });
    }
};

// Never destroyed: timers with static storage may unregister at exit.
TimerRegistry& Registry() {
    static TimerRegistry* registry = new TimerRegistry;
    return *registry;
}

uint32_t NowSeconds() {
    return DateTime::Now().Seconds();
}

// Adds in 64 bits and stops at UINT32_MAX, so a long delay cannot wrap round to a target in the
// past.
uint32_t AddSeconds(uint32_t base, uint64_t seconds) {
    return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{base} + seconds, UINT32_MAX));
}

} // namespace

AMXTimer::AMXTimer(const char* name, Callback callback, bool periodic, uint32_t period,
                   void* context, bool calendar)
    : name_(name ? name : ""), callback_(std::move(callback)), context_(context),
      periodic_(periodic), calendar_(calendar), id_(++gTimerIds), period_(period) {
    SetClassId(kClassId);
    TimerRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.live.emplace(id_, this);
}

AMXTimer::~AMXTimer() {
    {
        TimerRegistry& r = Registry();
        std::unique_lock<std::mutex> lock(r.mutex);
        r.live.erase(id_);
        r.cv.Wait(lock, [&] { return !r.RunningElsewhere(id_); });
    }
    std::lock_guard<std::mutex> lock(lock_);
    DisarmLocked();
}

void AMXTimer::SetLongestHostPeriodForTests(uint32_t seconds) {
    // At least 1: a limit of 0 would make calendar timers re-arm with no delay until their target.
    gLongestHostPeriod.store(seconds > 0 ? seconds : 1);
}

uint32_t AMXTimer::LongestHostPeriod() {
    return gLongestHostPeriod.load();
}

uint32_t AMXTimer::Period() const {
    std::lock_guard<std::mutex> lock(lock_);
    return period_;
}

// Does not touch an armed host timer, which keeps the period it was given until the next start. A
// periodic calendar timer reads the new value at its next expiry.
void AMXTimer::SetPeriod(uint32_t period) {
    std::lock_guard<std::mutex> lock(lock_);
    period_ = period;
}

DateTime AMXTimer::Target() const {
    std::lock_guard<std::mutex> lock(lock_);
    return target_;
}

bool AMXTimer::IsArmed() const {
    std::lock_guard<std::mutex> lock(lock_);
    return armId_ != 0;
}

int AMXTimer::StartPeriod() {
    return StartTimer(Period());
}

int AMXTimer::StartTimer(uint32_t delay) {
    std::lock_guard<std::mutex> lock(lock_);
    DisarmLocked();
    if (calendar_) {
        target_.FromSeconds(AddSeconds(NowSeconds(), delay));
        return ArmCalendarLocked(delay);
    }
    firstDelayPending_ = periodic_;
    return ArmLocked(delay, periodic_, period_);
}

int AMXTimer::StopTimer() {
    std::lock_guard<std::mutex> lock(lock_);
    DisarmLocked();
    return amx::kOk;
}

int AMXTimer::ArmLocked(uint64_t firstMs, bool periodic, uint64_t periodMs) {
    DisarmLocked();
    const uint64_t armId = ++gArmIds;
    for (int attempt = 0; attempt < kArmAttempts; ++attempt) {
        if (kernel::detail::ArmHostTimer(firstMs, periodic, periodMs, {id_, armId})) {
            armId_ = armId;
            return amx::kOk;
        }
    }
    firstDelayPending_ = false;
    platform::DebugOutput("Failed to start a timer\n");
    return amx::kTimerFailed;
}

// Calendar timers use one-shot host timers of at most the longest host period.
int AMXTimer::ArmCalendarLocked(uint32_t seconds) {
    const uint64_t bounded = std::min<uint64_t>(seconds, LongestHostPeriod());
    return ArmLocked(bounded * 1000, false, 0);
}

void AMXTimer::DisarmLocked() {
    if (armId_ != 0) kernel::detail::DisarmHostTimer(armId_);
    armId_ = 0;
    firstDelayPending_ = false;
}

void AMXTimer::HandleExpiry(uint64_t armId) {
    {
        std::lock_guard<std::mutex> lock(lock_);
        if (armId == 0 || armId != armId_) return;
        if (calendar_) {
            const uint32_t now = NowSeconds();
            if (target_.Seconds() > now) {
                ArmCalendarLocked(target_.Seconds() - now); // not yet: check again later
                return;
            }
            if (periodic_) {
                target_.FromSeconds(AddSeconds(now, period_));
                ArmCalendarLocked(period_);
            } else {
                armId_ = 0;
            }
        } else {
            firstDelayPending_ = false; // the host timer already runs on the period
            if (!periodic_) armId_ = 0;
        }
    }
    RunCallback(); // the last use of this timer: the callback may destroy it
}

void AMXTimer::RunCallback() {
    if (!callback_) return;
    // Copies: the callback may destroy this timer, and with it the originals.
    const Callback callback = callback_;
    const std::string name = name_.Str();
    try {
        callback(*this, context_);
    } catch (const std::exception& e) {
        platform::DebugOutput("Exception in the callback of timer " + name + ": " + e.what() +
                              "\n");
    } catch (...) {
        platform::DebugOutput("Exception in the callback of timer " + name + "\n");
    }
}

namespace kernel::detail {

void DeliverTimerExpiry(const TimerExpiry& expiry) {
    TimerRegistry& r = Registry();
    AMXTimer* timer = nullptr;
    const std::thread::id self = std::this_thread::get_id();
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = r.live.find(expiry.timerId);
        if (it == r.live.end()) return; // destroyed since the expiry was posted
        timer = it->second;
        // Recorded under the same lock as the lookup, so a destructor on another thread either
        // removed the timer first or waits for this entry to go.
        r.running.emplace_back(expiry.timerId, self);
    }
    timer->HandleExpiry(expiry.armId);
    std::lock_guard<std::mutex> lock(r.mutex);
    // Uses the id from the expiry, not the timer, which the callback may have destroyed. One entry
    // is erased, so a nested delivery of the same timer on this thread keeps the outer one.
    auto mine = std::find(r.running.begin(), r.running.end(), std::make_pair(expiry.timerId, self));
    if (mine != r.running.end()) r.running.erase(mine);
    // Wakes destructors waiting for this delivery to end.
    r.cv.NotifyAll();
}

} // namespace kernel::detail

} // namespace framework
