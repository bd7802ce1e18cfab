#include "control/EPIDTempController.h"

#include "framework/AMXTimer.h"
#include "settings/VariableTypes.h"

#include <algorithm>
#include <cmath>

namespace control {

namespace {

float VarValue(const settings::FloatVariable* v) {
    return v ? v->Value() : 0.0f;
}

uint32_t RoundMs(float ms) {
    if (!(ms > 0.0f)) return 0;
    return static_cast<uint32_t>(std::lround(ms));
}

} // namespace

EPIDTempController::EPIDTempController(const control::TempControllerSetup& setup,
                                       const control::PIDVariables& vars)
    : ETempController(setup), vars_(vars) {
    SetClassId(kClassId);
    timer_ = std::make_unique<framework::AMXTimer>(
        "TCYC", [this](framework::AMXTimer&, void*) { PostTagged(kMsgCycleTick, armTag_.load()); },
        false, 0, nullptr);
}

EPIDTempController::~EPIDTempController() {
    StopTask();
    timer_.reset();
}

uint32_t EPIDTempController::OnTimeMs() const {
    Guard g(*this);
    return onTimeMs_;
}

uint32_t EPIDTempController::OffTimeMs() const {
    Guard g(*this);
    return offTimeMs_;
}

PIDLoop EPIDTempController::Loop() const {
    Guard g(*this);
    return loop_;
}

void EPIDTempController::ArmCycleTimer(uint32_t ms) {
    ++armTag_;
    timer_->StartTimer(ms);
}

void EPIDTempController::StopCycleTimer() {
    ++armTag_;
    timer_->StopTimer();
}

bool EPIDTempController::IsCurrent(uint16_t message, uint16_t tag) const {
    return message != kMsgCycleTick || tag == armTag_.load();
}

// Warm-up and regulation are the one PID state; the others are the base's,
// with the cycle stopped.
ETempController::Next EPIDTempController::EnterState(State s, uint64_t nowMs) {
    if (s != State::WarmUp && s != State::Regulate) {
        StopCycleTimer();
        return ETempController::EnterState(s, nowMs);
    }
    if (Setup().onStart) Setup().onStart();
    HeaterSwitch(false, nowMs);
    BuildLoop();
    reachedSetPoint_ = false;
    onPhaseDue_ = true;
    ContinueCycle(nowMs);
    WaitFor(nowMs, Setup().pollPeriodMs);
    return Stay();
}

ETempController::Next EPIDTempController::OnMessage(State s, uint16_t message, uint64_t nowMs) {
    if (s != State::WarmUp && s != State::Regulate)
        return ETempController::OnMessage(s, message, nowMs);
    switch (message) {
    case kMsgStop:
        StopCycleTimer();
        return Go(State::Off);
    case kMsgSetPointChanged:
        StopCycleTimer();
        return Go(State::WarmUp); // the loop is rebuilt with the new values
    case kMsgCycleTick:
        ContinueCycle(nowMs);
        return Reading(nowMs);
    default:
        return Stay();
    }
}

ETempController::Next EPIDTempController::OnTimeout(State s, uint64_t nowMs) {
    if (s != State::WarmUp && s != State::Regulate) return ETempController::OnTimeout(s, nowMs);
    return Reading(nowMs);
}

ETempController::Next EPIDTempController::Reading(uint64_t nowMs) {
    if (!ReadZone() || !HeaterCheck(nowMs)) {
        StopCycleTimer();
        return Go(State::Fault);
    }
    if (LastTemperature() >= SetPointValue()) reachedSetPoint_ = true;
    if (reachedSetPoint_) WarningCheck();
    WaitFor(nowMs, Setup().pollPeriodMs);
    return Stay();
}

void EPIDTempController::BuildLoop() {
    float cycleMs = VarValue(vars_.cycleS) * 1000.0f;
    // The floor keeps one phase of every cycle above the skip limit, so the
    // cycle always arms its timer and the task blocks between phases.
    if (!(cycleMs >= static_cast<float>(kMinCycleMs))) cycleMs = static_cast<float>(kMinCycleMs);
    Guard g(*this);
    loop_ = PIDLoop(SetPointValue(), 0.0f, cycleMs, VarValue(vars_.proportional),
                    VarValue(vars_.integral), VarValue(vars_.derivative), PIDLoop::kStandard);
    onTimeMs_ = 0;
}

// Time-proportioning: the on phase for the loop's output, the off phase for
// the rest of the cycle; a phase of kMinPhaseMs or less is skipped. At most
// one on and one off phase are tried, so the cycle never spins.
void EPIDTempController::ContinueCycle(uint64_t nowMs) {
    for (int pass = 0; pass < 2; ++pass) {
        if (onPhaseDue_) {
            const float t = Setup().readTemperature ? Setup().readTemperature() : NAN;
            uint32_t on = 0;
            {
                Guard g(*this);
                const uint32_t cycle = RoundMs(loop_.outMax);
                on = std::min(RoundMs(loop_.Compute(t)), cycle);
                onTimeMs_ = on;
                offTimeMs_ = cycle - on;
            }
            onPhaseDue_ = false;
            if (on > kMinPhaseMs) {
                ArmCycleTimer(on);
                HeaterSwitch(true, nowMs);
                return;
            }
        }
        onPhaseDue_ = true;
        const uint32_t off = OffTimeMs();
        if (off > kMinPhaseMs) {
            ArmCycleTimer(off);
            HeaterSwitch(false, nowMs);
            return;
        }
    }
    // Unreachable above the cycle floor; waits one cycle, heater off.
    ArmCycleTimer(std::max(RoundMs(Loop().outMax), kMinCycleMs));
    HeaterSwitch(false, nowMs);
}

} // namespace control
