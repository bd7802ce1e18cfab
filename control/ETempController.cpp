/*
 * Runs a heated zone as a state machine on its own task. SwitchOn, SwitchOff and a changed
 * set-point just post a record to the mailbox, and the task turns each current record or expired
 * deadline into a call on the present state's handler. The handler answers with a Next, and
 * Transition enters states until one answers Stay. The lock covers the values other tasks read,
 * such as the last temperature and the heater flag, while the deadline is set by the control law
 * alone.
 */
#include "control/ETempController.h"

#include "control/TempControllerMessages.h"
#include "framework/AMXMesgExchange.h"
#include "framework/AMXTask.h"
#include "framework/Kernel.h"
#include "framework/KernelStatus.h"
#include "io/channels/DigitalChannels.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "settings/VariableTypes.h"
#include "status/StatusFlag.h"

#include <cmath>
#include <string>

namespace control {

using control::MailRecord;

// The mailbox is made before the task that receives from it. Both temperatures start as NaN, so a
// reader sees no reading until the first poll.
ETempController::ETempController(const control::TempControllerSetup& setup)
    : framework::NamedObject(setup.name ? setup.name : "", 0), setup_(setup), lastTemp_(NAN),
      faultTemp_(NAN) {
    SetClassId(kClassId);
    mailbox_ = std::make_unique<framework::AMXMesgExchange>(setup_.name, kMailboxDepth);
    task_ = std::make_unique<framework::AMXTask>(
        [this](framework::AMXTask& self, const framework::TaskMessage& message) {
            if (message.IsStart()) TaskBody(self);
        },
        setup_.name, setup_.priority, setup_.stackSize);
    if (setup_.setPoint) setup_.setPoint->SetChangeHandler([this] { SetPointChanged(); });
}

// The task is stopped before the last heater write, because it could otherwise switch the heater
// on again. The change handler captures this and has to be removed before the mailbox it posts to
// goes.
ETempController::~ETempController() {
    StopTask();
    if (setup_.setPoint) setup_.setPoint->SetChangeHandler(nullptr);
    if (setup_.heater) setup_.heater->SetNormal(false);
}

// The exchange lets the first caller through and turns later ones away, as when a derived
// destructor has already stopped the task. The flag is set before the quit record goes out, so a
// task waiting without limit in Off wakes and finds that it must end.
void ETempController::StopTask() {
    if (!task_ || stopping_.exchange(true)) return;
    PostTagged(framework::msgcode::temp::kQuit, 0);
    task_->Stop(1000);
}

bool ETempController::Edit(framework::EditContext* context, uint32_t flags) {
    return setup_.setPoint ? setup_.setPoint->Edit(context, flags) : false;
}

void ETempController::Run(bool startNow) {
    task_->Start();
    if (startNow) SwitchOn();
}

void ETempController::SwitchOn() {
    PostTagged(kMsgStart, 0);
}

void ETempController::SwitchOff() {
    PostTagged(kMsgStop, 0);
}

void ETempController::SetPointChanged() {
    PostTagged(kMsgSetPointChanged, 0);
}

void ETempController::PostTagged(uint16_t message, uint16_t tag) {
    const MailRecord record{message, tag};
    if (mailbox_->SendBytes(&record, sizeof record) != framework::amx::kOk)
        platform::DebugOutput(std::string(setup_.name ? setup_.name : "") +
                              ": mailbox full, message " + std::to_string(message) + " lost");
}

bool ETempController::IsCurrent(uint16_t, uint16_t) const {
    return true;
}

void ETempController::Lock() const {
    lock_.Acquire();
}

void ETempController::Unlock() const {
    lock_.Release();
}

float ETempController::LastTemperature() const {
    Guard g(*this);
    return lastTemp_;
}

float ETempController::FaultTemperature() const {
    Guard g(*this);
    return faultTemp_;
}

ETempController::State ETempController::CurrentState() const {
    Guard g(*this);
    return state_;
}

bool ETempController::HeaterOn() const {
    Guard g(*this);
    return heaterOn_;
}

void ETempController::SetCheckEnabled(bool enabled) {
    Guard g(*this);
    checkEnabled_ = enabled;
}

// --- the task -------------------------------------------------------------

bool ETempController::KeepRunning(const framework::AMXTask& self) const {
    return !stopping_ && framework::kernel::IsRunning() && !self.StopRequested();
}

// Waits for the next message or the deadline and hands it to the law; a
// wake before the deadline only waits again.
void ETempController::TaskBody(framework::AMXTask& self) {
    Begin(platform::MonotonicMs());
    while (KeepRunning(self)) {
        int timeoutMs = framework::amx::kWaitForever;
        if (deadlineMs_ != 0) {
            const uint64_t now = platform::MonotonicMs();
            // For a deadline of 5000 at time 4200 the wait is 800 ms. A past deadline still polls
            // the mailbox, so a waiting record is handled before the timeout.
            timeoutMs =
                deadlineMs_ > now ? static_cast<int>(deadlineMs_ - now) : framework::amx::kNoWait;
        }
        MailRecord record;
        const int status = mailbox_->Receive(&record, sizeof record, timeoutMs);
        // Checked again because stopping may have begun during the wait, and a record received
        // then must not act on the heater.
        if (!KeepRunning(self)) break;
        const uint64_t now = platform::MonotonicMs();
        if (status == framework::amx::kOk) {
            if (record.message != framework::msgcode::temp::kQuit &&
                IsCurrent(record.message, record.tag))
                HandleMessage(record.message, now);
        } else if (deadlineMs_ != 0 && now >= deadlineMs_) {
            // The handler must set a new deadline or change state, or the loop would come straight
            // back here without waiting.
            HandleTimeout(now);
        }
    }
    HeaterSwitch(false, platform::MonotonicMs());
}

// --- the control law ------------------------------------------------------

void ETempController::Begin(uint64_t nowMs) {
    Transition(Go(State::Off), nowMs);
}

void ETempController::HandleMessage(uint16_t message, uint64_t nowMs) {
    Transition(OnMessage(state_, message, nowMs), nowMs);
}

void ETempController::HandleTimeout(uint64_t nowMs) {
    Transition(OnTimeout(state_, nowMs), nowMs);
}

void ETempController::Transition(Next next, uint64_t nowMs) {
    while (next.change) {
        {
            Guard g(*this);
            state_ = next.state;
        }
        // The guard is released by now, because EnterState takes the lock itself when it switches
        // the heater.
        next = EnterState(next.state, nowMs);
    }
}

ETempController::Next ETempController::EnterState(State s, uint64_t nowMs) {
    switch (s) {
    case State::Off:
        HeaterSwitch(false, nowMs);
        if (setup_.warning) setup_.warning->SetEnabled(false);
        if (setup_.onStop) setup_.onStop();
        WaitForever();
        break;
    case State::WarmUp:
        HeaterSwitch(true, nowMs);
        if (setup_.onStart) setup_.onStart();
        WaitFor(nowMs, setup_.pollPeriodMs);
        break;
    case State::Regulate:
        WaitFor(nowMs, setup_.pollPeriodMs);
        break;
    case State::Fault:
        HeaterSwitch(false, nowMs);
        if (setup_.warning) setup_.warning->Latch();
        WaitFor(nowMs, setup_.faultHoldMs);
        break;
    }
    return Stay();
}

// Messages a state does not name are ignored and leave its deadline alone.
ETempController::Next ETempController::OnMessage(State s, uint16_t message, uint64_t) {
    switch (s) {
    case State::Off:
        if (message != kMsgStart) return Stay();
        if (setup_.warning) setup_.warning->SetEnabled(true);
        ClearWarning();
        return Go(State::WarmUp);
    case State::WarmUp:
        // A changed set-point needs no action here, since each poll reads its value afresh.
        return message == kMsgStop ? Go(State::Off) : Stay();
    case State::Regulate:
        if (message == kMsgStop) return Go(State::Off);
        if (message != kMsgSetPointChanged) return Stay();
        // WarmUp does not run WarningCheck, so a warning left set here would stay on through the
        // whole warm-up.
        ClearWarning();
        return Go(State::WarmUp);
    case State::Fault:
        if (message == kMsgStop) return Go(State::Off);
        if (message != kMsgStart && message != kMsgSetPointChanged) return Stay();
        ClearWarning();
        return Go(State::WarmUp);
    }
    return Stay();
}

ETempController::Next ETempController::OnTimeout(State s, uint64_t nowMs) {
    switch (s) {
    case State::Off:
        return Stay();
    case State::WarmUp:
        // An unreadable zone is a fault: heating blind could overheat it.
        if (!ReadZone()) return Go(State::Fault);
        // Tested before the heater check, so a zone that has arrived is not failed for a slow
        // rise.
        if (lastTemp_ >= SetPointValue()) return Go(State::Regulate);
        if (!HeaterCheck(nowMs)) return Go(State::Fault);
        WaitFor(nowMs, setup_.pollPeriodMs);
        return Stay();
    case State::Regulate:
        if (!ReadZone()) return Go(State::Fault);
        // There is no hysteresis: with a set-point of 40.0, a reading of 39.9 switches on and 40.0
        // switches off. Switching comes before the check, so a heater just turned on starts a new
        // window.
        HeaterSwitch(lastTemp_ < SetPointValue(), nowMs);
        if (!HeaterCheck(nowMs)) return Go(State::Fault);
        WarningCheck();
        WaitFor(nowMs, setup_.pollPeriodMs);
        return Stay();
    case State::Fault:
        return Go(State::WarmUp);
    }
    return Stay();
}

void ETempController::HeaterSwitch(bool on, uint64_t nowMs) {
    if (on) {
        // Repeating "on" must not touch the baseline or the start time; otherwise each poll would
        // restart the window and HeaterCheck would never reach its end.
        if (heaterOn_) return;
        const float ref = setup_.readTemperature ? setup_.readTemperature() : NAN;
        if (setup_.heater) setup_.heater->SetNormal(true);
        Guard g(*this);
        refTemp_ = ref;
        heaterOn_ = true;
        heaterOnSinceMs_ = nowMs;
        return;
    }
    // Off is written even when the controller thinks it is off, so a heater
    // left on by an earlier run goes off too.
    if (setup_.heater) setup_.heater->SetNormal(false);
    Guard g(*this);
    heaterOn_ = false;
}

bool ETempController::ReadZone() {
    const float t = setup_.readTemperature ? setup_.readTemperature() : NAN;
    Guard g(*this);
    lastTemp_ = t;
    if (std::isnan(t)) faultTemp_ = t;
    return !std::isnan(t);
}

// Passes while the check is disabled, the heater is off or the window is still running. With a
// window of 300000 ms and a required rise of 1.0, a heater switched on at 20.0 fails at 20.6 once
// the window is over, and passes at 21.2, which becomes the baseline of a new window. A NaN
// reading or baseline fails the comparison.
bool ETempController::HeaterCheck(uint64_t nowMs) {
    Guard g(*this);
    if (!checkEnabled_ || !heaterOn_) return true;
    if (static_cast<float>(nowMs - heaterOnSinceMs_) < setup_.checkWindowMs) return true;
    const bool passed = lastTemp_ - refTemp_ >= setup_.minRiseDegC;
    if (!passed) faultTemp_ = lastTemp_;
    refTemp_ = lastTemp_;
    heaterOnSinceMs_ = nowMs;
    return passed;
}

bool ETempController::WarningCheck() {
    if (!setup_.setPoint) return false;
    const float t = LastTemperature();
    if (t >= setup_.setPoint->WarnLow() && t <= setup_.setPoint->WarnHigh()) {
        ClearWarning();
        return false;
    }
    {
        Guard g(*this);
        faultTemp_ = t;
    }
    if (setup_.warning) setup_.warning->SetCondition(true);
    return true;
}

void ETempController::ClearWarning() {
    if (setup_.warning) setup_.warning->SetCondition(false);
}

// NaN for a missing set-point makes the < and >= tests false, so WarmUp does not move on to
// Regulate, and Regulate keeps the heater off.
float ETempController::SetPointValue() const {
    return setup_.setPoint ? setup_.setPoint->Value() : NAN;
}

} // namespace control
