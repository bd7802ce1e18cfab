/*
 * Polls the language, switch and option settings and turns changes into the name choice, the mode
 * field and the fault indicator. Each pass reads its inputs through the SupervisionIo callbacks,
 * compares them with what it saw last and drives an output only on a change; the first pass drives
 * them all. The maintenance and warning flags may change between passes, and their handlers wake
 * the task to show the result. The free functions at the end reach the supervisor through a module
 * slot and do nothing, or return false, while it is empty. InitSupervision has to run before
 * StartSupervision.
 */
#include "frontpanel/ui/Supervision.h"

#include "framework/AMXTask.h"
#include "framework/FormatFlags.h"
#include "framework/Kernel.h"
#include "framework/ObjectFramework.h"
#include "frontpanel/messages/MessageModule.h"
#include "ids/TextStrings.h"
#include "io/channels/AppDigitalChannels.h"
#include "io/map/IOMap.h"
#include "settings/Settings.h"
#include "settings/VariableIds.h"
#include "settings/VariableTypes.h"
#include "status/StatusOutputs.h"

namespace frontpanel {
namespace {

constexpr uint32_t kPrimaryName = 0x0400;
constexpr uint32_t kSecondName = 0x0800;
constexpr float kMinutesPerHour = 60.0f;

// Looks the variable up at each call and gives null while the list or the variable is absent, so
// the callbacks below fall back to defaults instead of needing a fixed start order.
template <typename T> T* Var(uint16_t id) {
    settings::SetupVariableList* vars = settings::Variables();
    return vars ? vars->Find<T>(id) : nullptr;
}

template <typename T> T* Signal(const char* name) {
    io::map::IOMap* map = io::map::Map();
    return map ? map->Find<T>(name) : nullptr;
}

bool InputActive(const char* name) {
    io::DigInChannel* in = Signal<io::DigInChannel>(name);
    return in && in->readState(true);
}

bool Read(const std::function<bool()>& f) {
    return f && f();
}

constinit framework::ModuleSlot<PanelSupervisor> gSlot;

} // namespace

// Any other choice, including the empty text used when no language can be read, selects the
// primary names.
uint32_t NameChoiceFor(const framework::EString& language, bool secondLanguageInput) {
    const bool second = language == framework::EString("SECD") ||
                        (language == framework::EString("EXTN") && secondLanguageInput);
    return second ? kSecondName : kPrimaryName;
}

SupervisionIo InstrumentSupervisionIo() {
    SupervisionIo io;
    io.language = [] {
        auto* v = Var<settings::EnumVariable>(settings::varid::kLanguageSelect);
        // The choice is read by its primary name because NameChoiceFor compares it with fixed
        // texts; a translated name would not match them.
        return v ? v->SelectedName(framework::fmtflags::kForcePrimary) : framework::EString();
    };
    io.secondLanguageInput = [] { return InputActive("LANG2_SELECT"); };
    io.factoryOptions = [] {
        auto* v = Var<settings::IntegerVariable>(settings::varid::kFactoryOpt);
        return v ? v->Value() : 0;
    };
    io.maintenanceInput = [] { return InputActive("MAINT_MODE"); };
    io.maintenanceTimeoutHours = [] {
        auto* v = Var<settings::FloatVariable>(settings::varid::kMaintTimeout);
        return v ? v->Value() : 0.0f;
    };
    io.languageChanged = [] {
        if (auto* modes = messages::ModeManager()) modes->RedrawMode();
        if (auto* mm = messages::MessageManager()) mm->Refresh();
    };
    io.maintenanceMode = [](bool on) {
        auto* modes = messages::ModeManager();
        if (!modes) return;
        if (on)
            modes->SetModeText(::ids::text::kMaint, messages::modeid::kMaint, false);
        else
            modes->ClearMode(messages::modeid::kMaint);
    };
    io.faultLed = [](int mode) {
        if (auto* led = Signal<io::DigitalOutputChannel>("FAULT_LED")) led->setIndicatorMode(mode);
    };
    io.diagModeOutput = [] { status::UpdateOutput(status::Output::DiagMode); };
    return io;
}

// The flags' handlers only recompute ST_DIAG_MODE and wake the task, which
// alone writes the mode field and the indicator: so their writes never
// cross.
PanelSupervisor::PanelSupervisor(SupervisionIo io)
    : io_(std::move(io)), warnings_(0, true, 1, [this](status::AppStatusFlag&) { Wake(); }),
      switch_(0, true, 1,
              [this](status::AppStatusFlag&) {
                  if (io_.diagModeOutput) io_.diagModeOutput();
                  Wake();
              }),
      software_(0, true, 1, [this](status::AppStatusFlag& flag) {
          // Only a start is noted. The atomic hands it to TimeoutPart without taking mutex_.
          if (flag.IsActive()) softwareStarted_ = true;
          if (io_.diagModeOutput) io_.diagModeOutput();
          Wake();
      }) {
    task_ = std::make_unique<framework::AMXTask>(
        [this](framework::AMXTask& self, const framework::TaskMessage& message) {
            if (!message.IsStart()) return;
            while (framework::kernel::IsRunning() && !self.StopRequested()) {
                Pass();
                // The wait is one period at most; a flag handler's wake ends it early, so a flag
                // change shows without waiting for the next poll.
                self.TaskWait(kPeriodMs);
            }
        },
        "FrontPanelUI", kPriority, kStackSize);
}

PanelSupervisor::~PanelSupervisor() {
    // The task runs Pass on this object, so it is stopped before the members are destroyed.
    Stop();
}

void PanelSupervisor::Wake() {
    // The flags are built before the task, so a handler running during construction finds task_
    // null.
    if (task_) task_->TaskWake();
}

void PanelSupervisor::Start() {
    if (task_) task_->Start();
}

void PanelSupervisor::Stop() {
    if (!task_) return;
    task_->TaskWake();
    task_->Stop(1000);
}

void PanelSupervisor::applyOptions(int32_t factoryOptions) {
    // Only the software mode is handled here, since SwitchPart reads the switch's option bit on
    // every pass. Options 0x1400 allow both modes, 0x1000 the switch alone.
    software_.SetEnabled((factoryOptions & factory::kSoftwareMaintMode) != 0);
}

void PanelSupervisor::SetSoftwareMaintenance(bool on) {
    // Changes the flag and nothing else; the mode field and the indicator follow in the pass that
    // the flag's handler wakes.
    software_.SetCondition(on);
}

void PanelSupervisor::ApplyLanguage() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Passing true applies the language even if it is unchanged. first_ is left alone, so the
    // first Pass still applies everything.
    LanguagePart(true);
}

void PanelSupervisor::LanguagePart(bool first) {
    const framework::EString language = io_.language ? io_.language() : framework::EString();
    const bool second = Read(io_.secondLanguageInput);
    // Both inputs are compared, so a change of the second-language input under "ENGL" applies the
    // same choice again and redraws.
    if (!first && language == language_ && second == secondInput_) return;
    language_ = language;
    secondInput_ = second;
    framework::SetDefaultNameChoice(NameChoiceFor(language, second));
    // Runs with mutex_ held, so the callback must not call Pass or ApplyLanguage.
    if (io_.languageChanged) io_.languageChanged();
}

// The switch counts only with its factory option; any change of it ends
// the software maintenance mode.
void PanelSupervisor::SwitchPart(bool first) {
    const int32_t options = io_.factoryOptions ? io_.factoryOptions() : 0;
    // Clearing the option bit while the input is active also turns this false. That counts as a
    // change and ends the software mode too.
    const bool on = (options & factory::kMaintModeSwitch) != 0 && Read(io_.maintenanceInput);
    if (!first && on == switchOn_) return;
    switchOn_ = on;
    switch_.SetCondition(on);
    // The first pass gets here as well, so a software mode set before it does not survive. The
    // pending start is cleared next, or TimeoutPart would still see it.
    software_.SetCondition(false);
    softwareStarted_ = false;
    maintenanceWatch_.Stop();
}

// A fresh start of the software mode restarts the watch before the
// time-out is checked, so an earlier run's time never ends a new one.
void PanelSupervisor::TimeoutPart() {
    // The exchange reads and clears the mark in one step, so a start arriving just afterwards is
    // kept for the next pass.
    if (softwareStarted_.exchange(false) && software_.IsActive()) maintenanceWatch_.Reset(true);
    if (!maintenanceWatch_.IsRunning()) return;
    const float hours = io_.maintenanceTimeoutHours ? io_.maintenanceTimeoutHours() : 0.0f;
    if (!software_.IsActive()) {
        // The limit is in hours and the watch in minutes: 1.5 hours ends the mode at 90 minutes. A
        // limit of 0 ends it in the pass that first sees it.
        maintenanceWatch_.Stop();
    } else if (maintenanceWatch_.Minutes() >= hours * kMinutesPerHour) {
        software_.SetCondition(false);
        softwareStarted_ = false;
        maintenanceWatch_.Stop();
    }
}

void PanelSupervisor::Pass() {
    std::lock_guard<std::mutex> lock(mutex_);
    const bool first = first_;
    first_ = false;
    LanguagePart(first);
    SwitchPart(first);
    TimeoutPart();
    // Sampled once, after the parts above, so a time-out shows in the same pass and both outputs
    // work from the same values.
    const bool sw = switch_.IsActive();
    const bool soft = software_.IsActive();
    const bool warnings = warnings_.IsActive();
    const bool maintenanceChanged = first || sw != lastSwitch_ || soft != lastSoftware_;
    // The indicator before the mode field: whoever sees the mode sees it.
    if ((maintenanceChanged || warnings != lastWarnings_) && io_.faultLed)
        io_.faultLed(sw || soft ? indicator::kOn
                     : warnings ? indicator::kBlinking
                                : indicator::kOff);
    if (maintenanceChanged && io_.maintenanceMode) io_.maintenanceMode(sw || soft);
    lastSwitch_ = sw;
    lastSoftware_ = soft;
    lastWarnings_ = warnings;
}

// Needs no supervisor and redraws nothing, so it can set the names before InitSupervision has run.
void ApplyDisplayLanguage(const SupervisionIo& io) {
    const framework::EString language = io.language ? io.language() : framework::EString();
    framework::SetDefaultNameChoice(NameChoiceFor(language, Read(io.secondLanguageInput)));
}

PanelSupervisor& InitSupervision(framework::ModuleOwner<PanelSupervisor>& owner, SupervisionIo io) {
    ShutdownSupervision(owner);
    // Read before io is moved into the supervisor; afterwards its callbacks can no longer be
    // relied on.
    const int32_t options = io.factoryOptions ? io.factoryOptions() : 0;
    PanelSupervisor& s = owner.Create(std::move(io));
    s.applyOptions(options);
    // The status outputs receive pointers to members of the supervisor, which must be withdrawn
    // before it is destroyed.
    status::SetMaintenanceFlags(&s.MaintenanceSwitchFlag(), &s.SoftwareMaintenanceFlag());
    return s;
}

framework::ModuleSlot<PanelSupervisor>& SupervisionSlot() {
    return gSlot;
}

PanelSupervisor* Supervision() {
    return gSlot.Get();
}

void StartSupervision() {
    if (PanelSupervisor* s = Supervision()) s->Start();
}

void ShutdownSupervision(framework::ModuleOwner<PanelSupervisor>& owner) {
    if (!owner) return;
    // The order matters: first the task stops using the object, then the status outputs drop their
    // flag pointers, and only then is the object destroyed.
    owner.Get()->Stop();
    status::SetMaintenanceFlags(nullptr, nullptr);
    owner.Reset();
}

bool MaintenanceActive() {
    PanelSupervisor* s = Supervision();
    return s && s->Maintenance();
}

bool SoftwareMaintenanceOn() {
    PanelSupervisor* s = Supervision();
    return s && s->SoftwareMaintenance();
}

void SetSoftwareMaintenance(bool on) {
    if (PanelSupervisor* s = Supervision()) s->SetSoftwareMaintenance(on);
}

void ApplyMaintenanceOption(int32_t factoryOptions) {
    if (PanelSupervisor* s = Supervision()) s->applyOptions(factoryOptions);
}

} // namespace frontpanel
