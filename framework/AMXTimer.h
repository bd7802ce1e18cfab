// AMXTimer: a one-shot, periodic or calendar timer. Expiries are delivered
// to "AMXTimerTask", which runs every callback, one at a time, in expiry
// order. A destroyed, stopped or re-armed timer's pending expiries are
// never run.
#pragma once

#include "framework/DateTime.h"
#include "framework/RootObject.h"

#include <cstdint>
#include <functional>
#include <mutex>

namespace framework {

class AMXTimer : public RootObject {
public:
    static constexpr uint16_t kClassId = 23904;
    static constexpr uint32_t kDefaultLongestHostPeriod = 3600; // seconds
    using Callback = std::function<void(AMXTimer& timer, void* context)>;

    // Period in ms, or in seconds for calendar timers.
    AMXTimer(const char* name, Callback callback, bool periodic, uint32_t period, void* context,
             bool calendar = false);
    // Disarms; waits for a callback of this timer running on another thread
    // (a callback may destroy its own timer).
    ~AMXTimer() override;
    AMXTimer(const AMXTimer&) = delete;
    AMXTimer& operator=(const AMXTimer&) = delete;

    // Delay in ms, or in seconds for calendar timers. kTimerFailed when the
    // timer cannot be armed (a periodic timer with period 0).
    int StartTimer(uint32_t delay);
    int StartPeriod();
    int StopTimer();
    bool IsArmed() const;

    const EString& Name() const { return name_; }
    uint32_t Period() const;
    void SetPeriod(uint32_t period);
    bool IsPeriodic() const { return periodic_; }
    bool IsCalendar() const { return calendar_; }
    DateTime Target() const;

    // Calendar timers re-check their target at least this often (seconds).
    static void SetLongestHostPeriodForTests(uint32_t seconds);
    static uint32_t LongestHostPeriod();

    // Called on "AMXTimerTask" for each expiry (kernel use); an expiry of
    // an arming other than the current one is ignored.
    void HandleExpiry(uint64_t armId);

private:
    int ArmLocked(uint64_t firstMs, bool periodic, uint64_t periodMs);
    void DisarmLocked();
    int ArmCalendarLocked(uint32_t seconds);
    void RunCallback();

    const EString name_;
    const Callback callback_;
    void* const context_;
    const bool periodic_;
    const bool calendar_;
    const uint64_t id_;
    uint32_t period_;
    DateTime target_;
    bool firstDelayPending_ = false;
    uint64_t armId_ = 0; // 0: not armed
    mutable std::mutex lock_;
};

} // namespace framework
