/*
 * Runs two periodic tasks that turn readings, calibration states and operating hours into warning
 * conditions. Readings come through hooks, which are copied out of the shared MonitorState under
 * its mutex and called without it; results go through Report to the status flags. The pressure and
 * temperature checks stay off until RaiseSystemReset has started the notice and a later pass has
 * withdrawn it. The state must be installed first; then CreateMonitors builds the tasks,
 * StartMonitors starts them and DestroyMonitors stops them.
 */
#include "status/Monitors.h"

#include "framework/AMXTask.h"
#include "framework/Kernel.h"
#include "framework/KernelStatus.h"
#include "framework/Stopwatch.h"
#include "settings/Settings.h"
#include "settings/VariableIds.h"
#include "settings/VariableTypes.h"
#include "status/StatusOutputs.h"
#include "status/Warnings.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace status {
namespace {

constexpr int kStatusPeriodMs = 10000;
constexpr int kServicePeriodMs = 60000;
constexpr float kResetNoticeMinutes = 1.0f;
constexpr float kCalibrationMinutes = 2.0f;

// The start-up notice: idle until the system-reset condition is raised,
// counting for a minute, then done (the supervision checks run from then).
enum class Notice { Waiting, Counting, Done };

} // namespace

struct MonitorState {
    std::mutex mutex; // everything below
    MonitorHooks hooks;
    Notice notice = Notice::Waiting;
    framework::Stopwatch startup;
    framework::Stopwatch calibration;
    framework::Stopwatch service;
    std::unique_ptr<framework::AMXTask> statusTask;
    std::unique_ptr<framework::AMXTask> serviceTask;
    // Atomic because Sleep reads it, and CreateMonitors and DestroyMonitors write it, without the
    // mutex.
    std::atomic<bool> stopping{false};
};

namespace {

constinit framework::ModuleSlot<MonitorState> gSlot;

MonitorState* State() {
    return gSlot.Get();
}

MonitorHooks Hooks() {
    MonitorState* s = State();
    if (!s) return {};
    std::lock_guard<std::mutex> lock(s->mutex);
    return s->hooks;
}

settings::SetupVariableList* Vars() {
    return settings::Variables();
}

template <typename T> T* Var(uint16_t id) {
    return Vars() ? Vars()->Find<T>(id) : nullptr;
}

// When the flag changes, its handler runs right here in the calling task, so callers release the
// state mutex first.
void Report(Warning w, bool condition) {
    if (AppStatusFlag* f = WarningFlag(w)) f->SetCondition(condition);
}

// Step 2 of the pass: true from the pass in which the notice was withdrawn.
bool NoticeDone() {
    if (!State()) return false;
    MonitorState& s = *State();
    bool withdraw = false;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.notice == Notice::Counting && s.startup.Minutes() >= kResetNoticeMinutes) {
            s.startup.Stop();
            s.notice = Notice::Done;
            withdraw = true;
        }
    }
    if (withdraw) Report(Warning::SysReset, false);
    // Read again under the lock instead of returning withdraw: later passes must see Done too, and
    // a new RaiseSystemReset may have set Counting in between.
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.notice == Notice::Done;
}

bool OutOfBand(float value, const settings::FloatWarnVariable* band) {
    return value < band->WarnLow() || value > band->WarnHigh();
}

void CheckRegulator(const MonitorHooks& hooks) {
    const StatusFlag* diagnostic = DiagnosticFlag();
    // The false report also clears the flag's count, so after diagnostics the pressure must again
    // be bad for the full threshold of passes.
    if (diagnostic && diagnostic->IsActive()) return Report(Warning::RegPress, false);
    auto* limit = Var<settings::FloatWarnVariable>(settings::varid::kRegPressLim);
    float psig = 0.0f;
    if (limit && hooks.regulatorPressure && hooks.regulatorPressure(psig))
        Report(Warning::RegPress, OutOfBand(psig, limit));
}

// The flag's threshold is 3, so at one pass per ten seconds the warning comes with the third bad
// reading in a row, about 20 seconds after the first; one good reading withdraws it.
void CheckBox(const MonitorHooks& hooks) {
    auto* band = Var<settings::FloatWarnVariable>(settings::varid::kBoxSet);
    float degrees = 0.0f;
    if (band && hooks.boxTemperature && hooks.boxTemperature(degrees))
        Report(Warning::BoxTemp, OutOfBand(degrees, band));
}

bool CalibrationDue() {
    MonitorState* s = State();
    if (!s) return false;
    std::lock_guard<std::mutex> lock(s->mutex);
    return s->calibration.Minutes() >= kCalibrationMinutes;
}

void CheckCalibration(const MonitorHooks& hooks) {
    if (!CalibrationDue()) return;
    if (hooks.inputsCalibrated && hooks.outputsCalibrated) {
        // The output calibration drives the outputs itself: it waits for
        // standby, and the warning with it.
        if (!hooks.outputsCalibrated() && hooks.outputsBusy && hooks.outputsBusy()) return;
        if (!hooks.inputsCalibrated() && hooks.calibrateInputs) hooks.calibrateInputs();
        if (!hooks.outputsCalibrated() && hooks.calibrateOutputs) hooks.calibrateOutputs();
        // Judged by reading both states again, not by what the calibrate hooks returned, so a
        // missing calibrate hook leaves an uncalibrated side reported.
        Report(Warning::AnalogCal, !(hooks.inputsCalibrated() && hooks.outputsCalibrated()));
    }
    // Starts the next two minutes, also when the calibration hooks are missing. The early return
    // for busy outputs skips this, so a postponed calibration is due again at the next pass.
    MonitorState* s = State();
    if (!s) return;
    std::lock_guard<std::mutex> lock(s->mutex);
    s->calibration.Reset(true);
}

// Sleeps one period on the task's own wake handshake; false when the task
// is to end (woken for the stop, or the kernel stopped).
bool Sleep(framework::AMXTask& self, int periodMs) {
    const int r = self.TaskWait(periodMs);
    MonitorState* s = State();
    return r == framework::amx::kTimeout && s && !s->stopping && framework::kernel::IsRunning() &&
           !self.StopRequested();
}

void StatusMonitorBody(framework::AMXTask& self, const framework::TaskMessage& message) {
    if (!message.IsStart()) return;
    while (Sleep(self, kStatusPeriodMs))
        StatusMonitorPass();
}

void ServiceMonitorBody(framework::AMXTask& self, const framework::TaskMessage& message) {
    if (!message.IsStart()) return;
    for (;;) {
        // Checked before the first sleep, so an interval already used up is reported at the start
        // and not a minute later.
        ServiceIntervalCheck();
        if (!Sleep(self, kServicePeriodMs)) return;
        float minutes = -1.0f;
        if (MonitorState* s = State()) {
            std::lock_guard<std::mutex> lock(s->mutex);
            framework::Stopwatch& w = s->service;
            if (w.IsRunning()) {
                w.Stop();
                minutes = w.Minutes();
                w.Reset(true);
            }
        }
        if (minutes >= 0.0f) AddServiceMinutes(minutes);
    }
}

void AddHours(uint16_t id, float hours) {
    if (auto* v = Var<settings::FloatVariable>(id)) v->SetFloat(v->Value() + hours);
}

} // namespace

framework::ModuleSlot<MonitorState>& MonitorsSlot() {
    return gSlot;
}

void InitMonitorState(framework::ModuleOwner<MonitorState>& owner) {
    owner.Create();
}

void SetMonitorHooks(MonitorHooks hooks) {
    MonitorState* s = State();
    if (!s) return;
    std::lock_guard<std::mutex> lock(s->mutex);
    s->hooks = std::move(hooks);
}

// The edit runs with the mutex held and must not call SetMonitorHooks or another function that
// locks it: one thread cannot lock a std::mutex twice.
void UpdateMonitorHooks(const std::function<void(MonitorHooks& hooks)>& edit) {
    MonitorState* s = State();
    if (!s) return;
    std::lock_guard<std::mutex> lock(s->mutex);
    edit(s->hooks);
}

void CreateMonitors() {
    DestroyMonitors();
    WriteOutput(Output::SystemOk, false);
    WriteOutput(Output::DiagMode, false);
    if (!State()) return;
    MonitorState& s = *State();
    // DestroyMonitors has just set this; left true, it would end both tasks at their first Sleep.
    s.stopping = false;
    auto status =
        std::make_unique<framework::AMXTask>(&StatusMonitorBody, "StatusMonitor", 107, 800);
    auto service =
        std::make_unique<framework::AMXTask>(&ServiceMonitorBody, "SystemServiceMonitor", 119, 800);
    std::lock_guard<std::mutex> lock(s.mutex);
    s.calibration.Reset(true);
    s.service.Reset(true);
    s.statusTask = std::move(status);
    s.serviceTask = std::move(service);
}

void StartMonitors() {
    if (!State()) return;
    MonitorState& s = *State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.statusTask) s.statusTask->Start();
    if (s.serviceTask) s.serviceTask->Start();
}

void DestroyMonitors() {
    if (!State()) return;
    MonitorState& s = *State();
    std::unique_ptr<framework::AMXTask> status, service;
    {
        // The tasks are moved out so that they can be stopped without the mutex: their bodies lock
        // it too and could not finish while it is held here.
        std::lock_guard<std::mutex> lock(s.mutex);
        status = std::move(s.statusTask);
        service = std::move(s.serviceTask);
        s.notice = Notice::Waiting;
        s.startup.Reset();
    }
    // Set before the wake, so a woken task sees it and leaves its loop. The tasks are deleted when
    // the two local pointers go out of scope.
    s.stopping = true;
    for (framework::AMXTask* t : {status.get(), service.get()})
        if (t) {
            t->TaskWake();
            t->Stop(1000);
        }
}

void RaiseSystemReset() {
    if (MonitorState* s = State()) {
        std::lock_guard<std::mutex> lock(s->mutex);
        // A repeated call starts the minute afresh, even after the notice was done, and so
        // suspends the supervision checks again.
        s->startup.Reset(true);
        s->notice = Notice::Counting;
    }
    Report(Warning::SysReset, true);
}

void StatusMonitorPass() {
    // Waiting never turns into Done by itself, so without RaiseSystemReset only the calibration is
    // checked.
    if (!NoticeDone()) return CheckCalibration(Hooks());
    const MonitorHooks hooks = Hooks();
    if (hooks.refreshControllerPressure) hooks.refreshControllerPressure();
    CheckRegulator(hooks);
    CheckBox(hooks);
    CheckCalibration(hooks);
}

void ServiceIntervalCheck() {
    auto* interval = Var<settings::FloatVariable>(settings::varid::kSvcInterval);
    auto* since = Var<settings::FloatVariable>(settings::varid::kTimeSinceSvc);
    // An interval of 0 switches the check off; one of 500 raises the warning from 500.0 hours on.
    // False is never reported here, so the warning stays until OnServiceClear.
    if (interval && since && interval->Value() != 0.0f && since->Value() >= interval->Value())
        Report(Warning::SysService, true);
}

// 90 minutes add 1.5 hours to both counters; of the two, OnServiceClear sets back only
// kTimeSinceSvc.
void AddServiceMinutes(float minutes) {
    const float hours = minutes * (1.0f / 60.0f);
    AddHours(settings::varid::kTimeSinceSvc, hours);
    AddHours(settings::varid::kPwrTime, hours);
}

void OnServiceClear() {
    auto* clear = Var<settings::BooleanVariable>(settings::varid::kServiceClear);
    if (!clear || !clear->Value()) return;
    Report(Warning::SysService, false);
    if (auto* since = Var<settings::FloatVariable>(settings::varid::kTimeSinceSvc))
        since->SetFloat(since->Low());
    clear->SetBool(false);
}

} // namespace status
