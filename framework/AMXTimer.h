// AMXTimer: a one-shot, periodic or calendar timer. Expiries are delivered
// to "AMXTimerTask", which runs every callback, one at a time, in expiry
// order. A destroyed timer's pending expiries are never run.
#pragma once

#include "framework/DateTime.h"
#include "framework/RootObject.h"

#include <cstdint>
#include <functional>
#include <mutex>

class AMXTimer : public RootObject {
public:
    static constexpr uint16_t kClassId = 23904;
    using Callback = std::function<void(AMXTimer& timer, void* context)>;

    // Period in ms, or in seconds for calendar timers.
    AMXTimer(const char* name, Callback callback, bool periodic, uint32_t period, void* context,
             bool calendar = false);
    ~AMXTimer() override;

    int StartTimer(uint32_t delay); // ms, or seconds for calendar timers
    int StartPeriod() { return StartTimer(period_); }
    int StopTimer();
    bool IsArmed() const;

    const EString& Name() const { return name_; }
    uint32_t Period() const { return period_; }
    void SetPeriod(uint32_t period) { period_ = period; }
    bool IsPeriodic() const { return periodic_; }
    bool IsCalendar() const { return calendar_; }
    DateTime Target() const;

    // Called on "AMXTimerTask" for each expiry (kernel use).
    void HandleExpiry(uint64_t armId);

private:
    EString name_;
    Callback callback_;
    void* context_;
    bool periodic_;
    bool calendar_;
    uint32_t period_;
    DateTime target_;
    bool firstDelayPending_ = false;
    uint64_t armId_ = 0; // 0: not armed
    mutable std::recursive_mutex lock_;
};
