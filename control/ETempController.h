// ETempController: holds a heated zone at its set-point with on/off control
// on its own task. It warms up, regulates, raises its warning when the zone
// leaves the set-point's warning band, and faults (heater off, warning
// latched, retry later) when the heater runs without warming the zone.
//
// The control law is event-driven and takes the instrument time as an
// argument: Begin, HandleMessage and HandleTimeout run it, Deadline says
// until when the task waits for the next message. The task is a thin loop
// around them; tests call them directly.
#pragma once

#include "framework/AMXSemaphore.h"
#include "framework/Forward.h"
#include "framework/MessageCodes.h"
#include "framework/NamedObject.h"
#include "io/Forward.h"
#include "settings/Forward.h"
#include "status/Forward.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace control {

// Everything a controller is built from. The pointers must outlive it.
struct TempControllerSetup {
    const char* name = "";
    int priority = 75;
    int stackSize = 800;
    uint32_t pollPeriodMs = 1000;    // between temperature readings
    uint32_t faultHoldMs = 300000;   // in the fault state before a retry
    float checkWindowMs = 300000.0f; // heater-on time after which the zone must have risen
    float minRiseDegC = 1.0f;        // the rise required within checkWindowMs
    settings::FloatWarnVariable* setPoint = nullptr; // value and warning band, DegC
    io::DigOutChannel* heater = nullptr;             // bank 0 is driven
    status::StatusFlag* warning = nullptr;           // the zone's temperature warning
    std::function<float()> readTemperature;          // DegC, NaN when unreadable
    std::function<void()> onStart;                   // the controller starts heating
    std::function<void()> onStop;                    // the controller is switched off
};

// The setup variables of a PID controller.
struct PIDVariables {
    settings::FloatVariable* cycleS = nullptr; // time-proportioning cycle, seconds
    settings::FloatVariable* proportional = nullptr;
    settings::FloatVariable* integral = nullptr;
    settings::FloatVariable* derivative = nullptr;
};

class ETempController : public framework::NamedObject {
public:
    static constexpr uint16_t kClassId = 30516;
    static constexpr int kMailboxDepth = 10;

    // Mailbox messages (control/TempControllerMessages.h).
    static constexpr uint16_t kMsgStop = framework::msgcode::temp::kStop;
    static constexpr uint16_t kMsgStart = framework::msgcode::temp::kStart;
    static constexpr uint16_t kMsgSetPointChanged = framework::msgcode::temp::kSetPointChanged;
    static constexpr uint16_t kMsgCycleTick = framework::msgcode::temp::kCycleTick;

    enum class State : int { Off = 0, WarmUp = 1, Regulate = 2, Fault = 3 };

    // Creates the mailbox, the lock and the task (not started) and registers
    // the set-point change handler.
    explicit ETempController(const control::TempControllerSetup& setup);
    // Stops the task and switches the heater off: destroy a controller
    // before the I/O map that holds its heater.
    ~ETempController() override;

    // Slot 6 edits the set-point variable.
    bool Edit(framework::EditContext* context, uint32_t flags) override;

    // Starts the task; with startNow the controller is switched on as well.
    void Run(bool startNow);
    void SwitchOn();
    void SwitchOff();
    void SetPointChanged();
    // "TCTL": guards the readings shared with other tasks.
    virtual void Lock() const;
    virtual void Unlock() const;
    // Holds "TCTL" for a scope.
    class Guard {
    public:
        explicit Guard(const ETempController& c) : c_(c) { c_.Lock(); }
        ~Guard() { c_.Unlock(); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        const ETempController& c_;
    };

    // Readings for other tasks (under the lock).
    float LastTemperature() const;
    float FaultTemperature() const; // the reading of the last failed check
    State CurrentState() const;
    bool HeaterOn() const;
    const control::TempControllerSetup& Setup() const { return setup_; }
    // Switches the heater check (default on).
    void SetCheckEnabled(bool enabled);

    // The control law, on the controller's task (or a test's thread).
    // Enters the off state.
    void Begin(uint64_t nowMs);
    void HandleMessage(uint16_t message, uint64_t nowMs);
    void HandleTimeout(uint64_t nowMs);
    // Instrument ms at which HandleTimeout is due; 0: wait without limit.
    uint64_t Deadline() const { return deadlineMs_; }

protected:
    // What a state handler asks for: stay, or enter another state.
    struct Next {
        bool change = false;
        State state = State::Off;
    };
    static Next Stay() { return {}; }
    static Next Go(State s) { return {true, s}; }

    // The state operations: entering, a message, the deadline.
    virtual Next EnterState(State s, uint64_t nowMs);
    virtual Next OnMessage(State s, uint16_t message, uint64_t nowMs);
    virtual Next OnTimeout(State s, uint64_t nowMs);

    // Helpers for the states.
    void HeaterSwitch(bool on, uint64_t nowMs);
    // Reads the zone (lastTemp); false when the reading is NaN.
    bool ReadZone();
    // False when the heater ran checkWindow without warming the zone.
    bool HeaterCheck(uint64_t nowMs);
    // True when the zone is outside the band (the warning is set).
    bool WarningCheck();
    void ClearWarning();
    float SetPointValue() const;
    void WaitFor(uint64_t nowMs, uint32_t ms) { deadlineMs_ = nowMs + ms; }
    void WaitForever() { deadlineMs_ = 0; }
    // Posts a message with a tag (the cycle timer's arming).
    void PostTagged(uint16_t message, uint16_t tag);
    // Whether a received message still counts (a tick of an earlier arming
    // does not); true by default.
    virtual bool IsCurrent(uint16_t message, uint16_t tag) const;
    // Stops the task; derived destructors call it before their members go.
    void StopTask();

private:
    void Transition(Next next, uint64_t nowMs);
    void TaskBody(framework::AMXTask& self);
    bool KeepRunning(const framework::AMXTask& self) const;

    control::TempControllerSetup setup_;
    mutable framework::AMXSemaphore lock_{"TCTL", framework::AMXSemaphore::kResource};
    std::unique_ptr<framework::AMXMesgExchange> mailbox_;
    std::unique_ptr<framework::AMXTask> task_;
    State state_ = State::Off;
    uint64_t deadlineMs_ = 0;
    bool heaterOn_ = false;
    uint64_t heaterOnSinceMs_ = 0; // the heater watch
    float refTemp_ = 0.0f;
    float lastTemp_;
    float faultTemp_;
    bool checkEnabled_ = true;
    std::atomic<bool> stopping_{false};
};

} // namespace control
