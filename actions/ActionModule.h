// ActionModule: the one action queue "ACTN" (each record one BasicAction
// pointer, owned by the queue until the task takes it), the task "ActionExecution"
// that executes one action at a time, the current action that the display
// and the remote interface read, the flow-active and sequence-running
// flags, the selected output and the action type list.
#pragma once

#include "actions/BasicAction.h"
#include "framework/AMXMesgExchange.h"
#include "framework/AMXSemaphore.h"
#include "framework/Forward.h"
#include "framework/ModuleSlot.h"
#include "framework/NamedObjectList.h"
#include "status/Forward.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace actions {

class ActionIO;
class SequenceList;

// What the module reaches outside the gas path. Empty hooks do nothing.
struct ActionServices {
    ActionIO* io = nullptr;
    // Sends a suppressible 'C' reply on the main protocol.
    std::function<void(const framework::EString& text)> announce;
    // The mode field: set (primary, alternate, mode ID, blink) and clear.
    std::function<void(const framework::EString&, const framework::EString&, uint16_t, bool)>
        setMode;
    std::function<void(uint16_t modeId)> clearMode;
    // Restarts the concentration display cycle without waiting.
    std::function<void()> restartConcDisplay;
    // Shows (true) the warning "INVALID OUTPT WARN".
    std::function<void()> outputWarning;
    // Setup variables by ID; empty: the instrument's list.
    std::function<bool(uint16_t id, float& value)> floatSetting;
    std::function<bool(uint16_t id, int32_t& value)> intSetting;
    std::function<bool(uint16_t id, framework::EString& value)> textSetting;
    // Whether the flow-controller or regulator pressure warning is active.
    std::function<bool()> pressureWarning;
};

class ActionModule {
public:
    static constexpr int kQueueDepth = 10;
    static constexpr int kPriority = 100;
    static constexpr int kStackSize = 1300;
    static constexpr int kIdleMs = 10000;

    explicit ActionModule(ActionServices services);
    ~ActionModule();
    ActionModule(const ActionModule&) = delete;
    ActionModule& operator=(const ActionModule&) = delete;

    // Queues the action (the module takes it); with wait, blocks until it
    // has executed. False when the queue is full or the kernel stops: the
    // action is deleted and the caller knows it did not run.
    bool Submit(BasicAction* action, bool wait);
    // One turn of the task: takes the next action (waiting up to timeoutMs)
    // and executes it, or, on time-out in standby, runs the zero check.
    // False on time-out.
    bool RunOne(int timeoutMs);
    bool StartTask();
    void StopTask();
    int Pending() const { return queue_.Pending(); }

    // The executing action's conventions: a copy current, announced, the
    // mode field set to the type name.
    void Begin(const BasicAction& action);
    void MakeCurrent(const BasicAction& action);
    // Runs fn on the current action under "ACTN".
    void WithCurrent(const std::function<void(BasicAction&)>& fn);
    framework::EString CurrentValueText(int kind, uint32_t flags);
    framework::EString CurrentDescribe(uint32_t flags);
    uint16_t CurrentClassId();
    bool CurrentHasNextComponent();
    void CurrentNextComponent();

    void SetStop(bool on);
    bool StopRequested() const;
    // True (and the stop flag set) when an action is queued, looked for up
    // to timeoutMs (0: not waiting). The queue is never reordered.
    bool WaitForNewerAction(int timeoutMs);

    void Announce(const BasicAction& action);
    void AnnounceText(const framework::EString& text);
    void SetMode(const framework::EString& primary, const framework::EString& alternate,
                 uint16_t modeId);
    void ClearMode(uint16_t modeId);
    void RestartConcDisplay();

    int32_t SelectedOutput() const;
    void SetSelectedOutput(int32_t output);
    // "OUTPUT_VALVE_B" on when allowed and output B is selected; the
    // warning when not allowed while B is selected.
    void SetOutputB(bool allowed);
    // Submits a standby (no wait) while gas flows; false otherwise.
    bool StandbyIfFlowing(int origin);

    void SetFlowActive(bool on);
    bool FlowActive() const;
    // The "ACTIVE_LED" rule (also for the ozone-adjusting flag's handler).
    void UpdateActiveLamp();
    void SetSequenceRunning(bool on);
    bool SequenceRunning() const;

    // Setup variables (the default when missing).
    float FloatSetting(uint16_t id, float fallback) const;
    int32_t IntSetting(uint16_t id, int32_t fallback) const;
    framework::EString TextSetting(uint16_t id, const framework::EString& fallback) const;
    int32_t FactoryOptions() const;
    // Generator mode 501, 502 or 503 from O3_GEN_MODE.
    int OzoneMode() const;
    // O3_GEN_FLOW while "O3_GEN_VALVE" is open, else 0.
    float OzoneFlow() const;
    // F: the flow when above 0, else TARGET_FLOW.
    float EffectiveFlow(float totalLpm) const;

    ActionIO& IO();
    const ActionIO& IO() const;
    ActionPlant& Plant();
    SequenceList& Sequences() { return *sequences_; }
    const framework::NamedObjectList& Types() const { return types_; }
    // Whether FACTORY_OPT offers the type in the step editor.
    bool TypeOffered(uint16_t classId) const;

private:
    void Execute(BasicAction* action);
    void BuildTypes();

    ActionServices services_;
    framework::AMXMesgExchange queue_{"ACTN", kQueueDepth};
    mutable framework::AMXSemaphore lock_{"ACTN", framework::AMXSemaphore::kResource};
    std::unique_ptr<BasicAction> current_;
    bool stop_ = false;
    int32_t selectedOutput_ = kOutputA;
    std::unique_ptr<status::AppStatusFlag> flowActive_;
    std::unique_ptr<status::AppStatusFlag> sequenceRunning_;
    framework::NamedObjectList types_;
    std::unique_ptr<SequenceList> sequences_;
    std::unique_ptr<framework::AMXTask> task_;
};

// Where the module of the run is installed (null before InitActions and
// after its shutdown).
framework::ModuleSlot<ActionModule>& ActionModuleSlot();
ActionModule* Module();

// Registers the eleven action classes, ActionList and Sequence.
void RegisterActionClasses();

} // namespace actions
