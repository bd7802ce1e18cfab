#include "actions/ActionModule.h"

#include "actions/ActionIO.h"
#include "actions/ActionPlant.h"
#include "actions/GenAction.h"
#include "actions/OtherActions.h"
#include "actions/Sequence.h"
#include "actions/SequenceList.h"
#include "framework/AMXTask.h"
#include "framework/FormatFlags.h"
#include "framework/Kernel.h"
#include "framework/KernelStatus.h"
#include "framework/ObjectFramework.h"
#include "framework/TextLookup.h"
#include "settings/Settings.h"
#include "settings/VariableIds.h"
#include "settings/VariableTypes.h"
#include "status/StatusFlag.h"

#include <atomic>

namespace actions {

namespace {
constinit framework::ModuleSlot<ActionModule> gSlot;

constexpr float kDefaultTargetFlow = 2.0f;
constexpr float kDefaultGeneratorFlow = 0.105f;
constexpr int32_t kOzoneOptions = 0x22;
constexpr int32_t kPhotometerOption = 0x04;
constexpr int32_t kDualOutputOption = 0x80;

// Does nothing: the module without I/O (tests that need none).
class NoIO : public ActionIO {
public:
    void SetValve(Valve, bool) override {}
    bool ValveOn(Valve) const override { return false; }
    void SetLamp(Lamp, int) override {}
    void SetControlOutputs(uint16_t) override {}
    uint16_t ReadContactInputs() override { return 0; }
};
// One shared instance is enough because it holds no state.
NoIO& NoIOInstance() {
    static NoIO none;
    return none;
}
} // namespace

framework::ModuleSlot<ActionModule>& ActionModuleSlot() {
    return gSlot;
}

ActionModule* Module() {
    return gSlot.Get();
}

void RegisterActionClasses() {
    framework::RegisterClass(classid::kGenerate, "GenAction", &framework::MakeObject<GenAction>);
    framework::RegisterClass(classid::kGpt, "GptAction", &framework::MakeObject<GptAction>);
    framework::RegisterClass(classid::kGptZ, "GptZAction", &framework::MakeObject<GptZAction>);
    framework::RegisterClass(classid::kGptPreset, "GptPresetAction",
                             &framework::MakeObject<GptPresetAction>);
    framework::RegisterClass(classid::kPurge, "PurgeAction", &framework::MakeObject<PurgeAction>);
    framework::RegisterClass(classid::kStandby, "StandbyAction",
                             &framework::MakeObject<StandbyAction>);
    framework::RegisterClass(classid::kDuration, "DelayAction",
                             &framework::MakeObject<DelayAction>);
    framework::RegisterClass(classid::kExecSeq, "ExecSeqAction",
                             &framework::MakeObject<ExecSeqAction>);
    framework::RegisterClass(classid::kSelectOutput, "SelectOutputAction",
                             &framework::MakeObject<SelectOutputAction>);
    framework::RegisterClass(classid::kCCOutput, "CCOutputAction",
                             &framework::MakeObject<CCOutputAction>);
    framework::RegisterClass(classid::kManual, "ManualAction",
                             &framework::MakeObject<ManualAction>);
    framework::RegisterClass(classid::kActionList, "ActionList",
                             &framework::MakeObject<ActionList>);
    framework::RegisterClass(classid::kSequence, "Sequence", &framework::MakeObject<Sequence>);
}

ActionModule::ActionModule(ActionServices services)
    : services_(std::move(services)), current_(std::make_unique<StandbyAction>(origin::kStartup)) {
    flowActive_ = std::make_unique<status::AppStatusFlag>(
        0, true, 1, [this](status::AppStatusFlag&) { UpdateActiveLamp(); }, "FLOW_ACTIVE");
    sequenceRunning_ =
        std::make_unique<status::AppStatusFlag>(0, true, 1, nullptr, "SEQUENCE_RUNNING");
    BuildTypes();
    sequences_ = std::make_unique<SequenceList>(*this);
}

ActionModule::~ActionModule() {
    StopTask();
    if (sequences_) sequences_->Stop();
    // Whatever is still queued is freed with the module.
    void* p = nullptr;
    while (queue_.Poll(&p, sizeof p) == framework::amx::kOk)
        delete static_cast<BasicAction*>(p);
}

void ActionModule::BuildTypes() {
    static constexpr uint16_t kOrder[] = {
        classid::kGenerate,     classid::kGpt,      classid::kGptZ,     classid::kGptPreset,
        classid::kPurge,        classid::kStandby,  classid::kDuration, classid::kExecSeq,
        classid::kSelectOutput, classid::kCCOutput, classid::kManual,
    };
    for (uint16_t id : kOrder) {
        const uint16_t text = TypeNameText(id);
        types_.Append(new framework::NamedObject(
            framework::LookupText(text, framework::fmtflags::kPrimaryName),
            framework::LookupText(text, framework::fmtflags::kAlternateName), id));
    }
    types_.BuildIndex(framework::NamedObjectList::kNameIndex |
                      framework::NamedObjectList::kIdIndex);
}

bool ActionModule::TypeOffered(uint16_t classId) const {
    const int32_t f = FactoryOptions();
    switch (classId) {
    case classid::kGpt:
    case classid::kGptZ:
        // Either bit of 0x22 is enough: options of 0x02 offer both of these types but not the
        // preset, which needs 0x04.
        return (f & kOzoneOptions) != 0;
    case classid::kGptPreset:
        return (f & kPhotometerOption) != 0;
    case classid::kSelectOutput:
        return (f & kDualOutputOption) != 0;
    default:
        return true;
    }
}

// The queue.

bool ActionModule::Submit(BasicAction* action, bool wait) {
    if (!action) return false;
    framework::AMXSemaphore done("ACTW", 0);
    if (wait) action->SetCompletion(&done);
    bool queued = false;
    {
        framework::SemaphoreLock hold(lock_);
        queued =
            queue_.Pending() < kQueueDepth && queue_.SendPointer(action) == framework::amx::kOk;
    }
    if (!queued) {
        delete action;
        return false;
    }
    if (wait) return done.AcquireWait(framework::amx::kWaitForever) == framework::amx::kOk;
    return true;
}

bool ActionModule::RunOne(int timeoutMs) {
    void* p = nullptr;
    if (queue_.ReceivePointer(&p, timeoutMs) != framework::amx::kOk) {
        const bool standby = CurrentClassId() == classid::kStandby;
        const bool pressure = services_.pressureWarning && services_.pressureWarning();
        if (standby && !pressure && !Plant().DiagnosticActive()) Plant().AutoZeroCheck();
        return false;
    }
    Execute(static_cast<BasicAction*>(p));
    return true;
}

void ActionModule::Execute(BasicAction* action) {
    SetStop(false);
    action->Execute(*this);
    if (framework::AMXSemaphore* done = action->Completion()) done->Release();
    delete action;
}

bool ActionModule::StartTask() {
    if (!task_) {
        task_ = std::make_unique<framework::AMXTask>(
            [this](framework::AMXTask& self, const framework::TaskMessage& message) {
                if (!message.IsStart()) return;
                while (framework::kernel::IsRunning() && !self.StopRequested())
                    RunOne(kIdleMs);
            },
            "ActionExecution", kPriority, kStackSize);
    }
    return task_->Start() == framework::amx::kOk;
}

void ActionModule::StopTask() {
    if (task_) task_->Stop(1000);
}

// The current action.

void ActionModule::MakeCurrent(const BasicAction& action) {
    std::unique_ptr<BasicAction> copy(action.Clone());
    copy->SetCompletion(nullptr);
    framework::SemaphoreLock hold(lock_);
    current_ = std::move(copy);
}

void ActionModule::Begin(const BasicAction& action) {
    MakeCurrent(action);
    Announce(action);
    const uint16_t text = TypeNameText(action.ClassId());
    SetMode(framework::LookupText(text, framework::fmtflags::kPrimaryName),
            framework::LookupText(text, framework::fmtflags::kAlternateName), 100);
}

void ActionModule::WithCurrent(const std::function<void(BasicAction&)>& fn) {
    framework::SemaphoreLock hold(lock_);
    if (current_) fn(*current_);
}

framework::EString ActionModule::CurrentValueText(int kind, uint32_t flags) {
    framework::SemaphoreLock hold(lock_);
    return current_ ? current_->ValueText(kind, flags) : framework::EString("XXXX");
}

framework::EString ActionModule::CurrentDescribe(uint32_t flags) {
    framework::SemaphoreLock hold(lock_);
    return current_ ? current_->Describe(flags) : framework::EString();
}

uint16_t ActionModule::CurrentClassId() {
    framework::SemaphoreLock hold(lock_);
    return current_ ? current_->ClassId() : 0;
}

bool ActionModule::CurrentHasNextComponent() {
    framework::SemaphoreLock hold(lock_);
    return current_ && current_->HasNextComponent();
}

void ActionModule::CurrentNextComponent() {
    framework::SemaphoreLock hold(lock_);
    if (current_) current_->NextComponent();
}

void ActionModule::SetStop(bool on) {
    framework::SemaphoreLock hold(lock_);
    stop_ = on;
}

bool ActionModule::StopRequested() const {
    framework::SemaphoreLock hold(lock_);
    return stop_;
}

bool ActionModule::WaitForNewerAction(int timeoutMs) {
    // A stopping kernel ends every wait: nothing may spin through its steps.
    if (!framework::kernel::IsRunning() || (task_ && task_->StopRequested())) {
        SetStop(true);
        return true;
    }
    void* p = nullptr;
    const int wait = timeoutMs > 0 ? timeoutMs : framework::amx::kNoWait;
    if (queue_.Peek(&p, sizeof p, wait) != framework::amx::kOk) return false;
    SetStop(true);
    return true;
}

// Announcements and the mode field.

void ActionModule::Announce(const BasicAction& action) {
    AnnounceText(action.Describe(framework::fmtflags::kForcePrimary));
}

void ActionModule::AnnounceText(const framework::EString& text) {
    if (services_.announce) services_.announce(text);
}

void ActionModule::SetMode(const framework::EString& primary, const framework::EString& alternate,
                           uint16_t modeId) {
    if (services_.setMode) services_.setMode(primary, alternate, modeId, false);
}

void ActionModule::ClearMode(uint16_t modeId) {
    if (services_.clearMode) services_.clearMode(modeId);
}

void ActionModule::RestartConcDisplay() {
    if (services_.restartConcDisplay) services_.restartConcDisplay();
}

// Outputs and flags.

int32_t ActionModule::SelectedOutput() const {
    framework::SemaphoreLock hold(lock_);
    return selectedOutput_;
}

void ActionModule::SetSelectedOutput(int32_t output) {
    framework::SemaphoreLock hold(lock_);
    selectedOutput_ = output == kOutputB ? kOutputB : kOutputA;
}

void ActionModule::SetOutputB(bool allowed) {
    const bool b = SelectedOutput() == kOutputB;
    IO().SetValve(Valve::OutputB, allowed && b);
    if (!allowed && b && services_.outputWarning) services_.outputWarning();
}

// False means either that no gas flows or that the queue refused the standby.
bool ActionModule::StandbyIfFlowing(int origin) {
    if (!FlowActive()) return false;
    return Submit(new StandbyAction(origin), false);
}

void ActionModule::SetFlowActive(bool on) {
    flowActive_->SetCondition(on);
}

bool ActionModule::FlowActive() const {
    return flowActive_->IsActive();
}

// Called by the flow flag's handler, and needed again when the ozone adjustment changes, since
// that alone switches the lamp between blinking and steady.
void ActionModule::UpdateActiveLamp() {
    const bool active = FlowActive();
    IO().SetValve(Valve::CalActive, active);
    const int mode = !active                    ? lampmode::kOff
                     : Plant().OzoneAdjusting() ? lampmode::kBlinking
                                                : lampmode::kOn;
    IO().SetLamp(Lamp::Active, mode);
}

void ActionModule::SetSequenceRunning(bool on) {
    sequenceRunning_->SetCondition(on);
}

bool ActionModule::SequenceRunning() const {
    return sequenceRunning_->IsActive();
}

// Settings.

float ActionModule::FloatSetting(uint16_t id, float fallback) const {
    float v = fallback;
    // An installed hook replaces the variable list entirely: when it fails, the fallback is
    // returned, not the list's value, and whatever it wrote to v is dropped.
    if (services_.floatSetting) return services_.floatSetting(id, v) ? v : fallback;
    settings::SetupVariableList* vars = settings::Variables();
    if (auto* f = vars ? vars->Find<settings::FloatVariable>(id) : nullptr) return f->Value();
    return fallback;
}

// Accepts three kinds of variable: an integer gives its value, a boolean 1 or 0, and an
// enumeration the ID of its selection. Another kind gives the fallback.
int32_t ActionModule::IntSetting(uint16_t id, int32_t fallback) const {
    int32_t v = fallback;
    if (services_.intSetting) return services_.intSetting(id, v) ? v : fallback;
    settings::SetupVariableList* vars = settings::Variables();
    settings::SetupVariable* var = vars ? vars->FindVariable(id) : nullptr;
    if (auto* i = dynamic_cast<settings::IntegerVariable*>(var)) return i->Value();
    if (auto* b = dynamic_cast<settings::BooleanVariable*>(var)) return b->Value() ? 1 : 0;
    if (auto* e = dynamic_cast<settings::EnumVariable*>(var)) return e->SelectedId();
    return fallback;
}

framework::EString ActionModule::TextSetting(uint16_t id,
                                             const framework::EString& fallback) const {
    framework::EString v = fallback;
    if (services_.textSetting) return services_.textSetting(id, v) ? v : fallback;
    settings::SetupVariableList* vars = settings::Variables();
    if (auto* s = vars ? vars->Find<settings::StringVariable>(id) : nullptr) return s->Value();
    return fallback;
}

int32_t ActionModule::FactoryOptions() const {
    return IntSetting(settings::varid::kFactoryOpt, 0);
}

int ActionModule::OzoneMode() const {
    const int32_t mode = IntSetting(settings::varid::kO3GenMode, o3mode::kConst);
    // An unknown stored mode is treated as constant drive, so callers deal with three values only.
    return mode == o3mode::kRef || mode == o3mode::kBench ? mode : o3mode::kConst;
}

float ActionModule::OzoneFlow() const {
    if (!IO().ValveOn(Valve::O3Gen)) return 0.0f;
    return FloatSetting(settings::varid::kO3GenFlow, kDefaultGeneratorFlow);
}

float ActionModule::EffectiveFlow(float totalLpm) const {
    // Zero and negative flows mean the default: -1 gives TARGET_FLOW, or 2.0 LPM when that setting
    // is missing, while 3.5 stays 3.5.
    if (totalLpm > 0.0f) return totalLpm;
    return FloatSetting(settings::varid::kTargetFlow, kDefaultTargetFlow);
}

// Falls back to the inert I/O, so callers can use the reference without a null test.
ActionIO& ActionModule::IO() {
    return services_.io ? *services_.io : NoIOInstance();
}

const ActionIO& ActionModule::IO() const {
    return services_.io ? *services_.io : NoIOInstance();
}

ActionPlant& ActionModule::Plant() {
    // The qualifier is needed: a plain Plant() would find this method and call itself without end.
    return actions::Plant();
}

} // namespace actions
