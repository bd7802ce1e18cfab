// EPIDTempController: a temperature controller whose warm-up and regulation
// are one PID loop driving the heater by time-proportioning: each cycle the
// heater is on for the loop's output in ms and off for the rest. Phases of
// 50 ms or less are skipped; the cycle has a floor, so the task always
// blocks between phases.
#pragma once

#include "control/ETempController.h"
#include "control/PIDLoop.h"
#include "framework/Forward.h"

#include <atomic>
#include <memory>

namespace control {

class EPIDTempController : public ETempController {
public:
    static constexpr uint16_t kClassId = 56153;
    static constexpr uint32_t kMinPhaseMs = 50; // a phase this short or shorter is skipped
    static constexpr uint32_t kMinCycleMs = 500;

    // Creates the one-shot timer "TCYC", which posts 300 to the mailbox.
    EPIDTempController(const control::TempControllerSetup& setup,
                       const control::PIDVariables& vars);
    ~EPIDTempController() override;

    // The latest cycle's split, ms (under the lock).
    uint32_t OnTimeMs() const;
    uint32_t OffTimeMs() const;
    // A copy of the loop (under the lock).
    PIDLoop Loop() const;

protected:
    Next EnterState(State s, uint64_t nowMs) override;
    Next OnMessage(State s, uint16_t message, uint64_t nowMs) override;
    Next OnTimeout(State s, uint64_t nowMs) override;

    // The cycle timer; tests replace these to drive the ticks themselves.
    virtual void ArmCycleTimer(uint32_t ms);
    virtual void StopCycleTimer();
    // A tick counts only when it comes from the latest arming.
    bool IsCurrent(uint16_t message, uint16_t tag) const override;

private:
    void BuildLoop();
    void StartOnPhase(uint64_t nowMs);
    void ContinueCycle(uint64_t nowMs);
    Next Reading(uint64_t nowMs);

    control::PIDVariables vars_;
    std::unique_ptr<framework::AMXTimer> timer_;
    PIDLoop loop_;
    uint32_t onTimeMs_ = 0;
    uint32_t offTimeMs_ = 0;
    bool onPhaseDue_ = true;
    bool reachedSetPoint_ = false;
    std::atomic<uint16_t> armTag_{0}; // advanced by every arming and stop
};

} // namespace control
