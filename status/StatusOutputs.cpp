/*
 * Keeps four on/off outputs, computes them from the warning, diagnostic and maintenance flags, and
 * passes each write to the installed writer. UpdateOutput recomputes a state and WriteOutput
 * forces one; both end in WriteLocked, which records and counts the write before it calls the
 * writer. The shared StatusOutputs is used under the status lock, and that lock is taken again
 * while held when a flag is asked for its state.
 */
#include "status/StatusOutputs.h"

#include "framework/AMXSemaphore.h"
#include "status/Warnings.h"

#include <array>
#include <initializer_list>

namespace status {
namespace {} // namespace

// Guarded by the status lock.
struct StatusOutputs {
    OutputWriter writer;
    std::array<bool, kOutputCount> state{};
    std::array<int, kOutputCount> writes{};
    // Only a pointer is kept, here and below: a flag's owner must set it to null before deleting
    // the flag.
    StatusFlag* diagnostic = nullptr;
    StatusFlag* maintenance[2] = {nullptr, nullptr};
};

namespace {

constinit framework::ModuleSlot<StatusOutputs> gSlot;

// A flag that is not set or not created counts as inactive.
bool Active(const StatusFlag* f) {
    return f && f->IsActive();
}

bool AnyActive(std::initializer_list<Warning> warnings) {
    for (Warning w : warnings)
        if (Active(WarningFlag(w))) return true;
    return false;
}

bool Compute(const StatusOutputs& o, Output output) {
    switch (output) {
    case Output::SystemOk:
        // The one inverted output: on means that none of these flags is active, so it also
        // computes as on when no flags exist.
        return !Active(o.diagnostic) &&
               !AnyActive({Warning::O3GenRef, Warning::O3GenTemp, Warning::PhotoRef,
                           Warning::PhotoLampTemp, Warning::MfcPress, Warning::MfcFlow,
                           Warning::MfcComm, Warning::MfcCal, Warning::BoxTemp, Warning::PermTemp1,
                           Warning::RegPress, Warning::RearBoard, Warning::RelayBoard,
                           Warning::ValveBoard, Warning::LampDriver, Warning::AnalogCal,
                           Warning::SysService, Warning::SysReset, Warning::FrontPanel});
    case Output::TempAlarm:
        return AnyActive(
            {Warning::O3GenTemp, Warning::PhotoLampTemp, Warning::BoxTemp, Warning::PermTemp1});
    case Output::PressAlarm:
        return AnyActive({Warning::MfcPress, Warning::RegPress});
    case Output::DiagMode:
        return Active(o.diagnostic) || Active(o.maintenance[0]) || Active(o.maintenance[1]);
    }
    return false;
}

void WriteLocked(StatusOutputs& o, Output output, bool on) {
    const auto i = static_cast<size_t>(output);
    o.state[i] = on;
    ++o.writes[i];
    // Called with the status lock held and for every write, also when the state did not change.
    // Without a writer the state is still recorded.
    if (o.writer) o.writer(output, OutputName(output), on);
}

} // namespace

const char* OutputName(Output output) {
    // The order must match the Output enum, whose values index this array.
    static const char* const names[kOutputCount] = {"ST_SYSTEM_OK", "ST_TEMP_ALARM",
                                                    "ST_PRESS_ALARM", "ST_DIAG_MODE"};
    return names[static_cast<int>(output)];
}

framework::ModuleSlot<StatusOutputs>& OutputsSlot() {
    return gSlot;
}

void InitOutputs(framework::ModuleOwner<StatusOutputs>& owner) {
    framework::SemaphoreLock lock(StatusLock());
    owner.Create();
}

void SetOutputWriter(OutputWriter writer) {
    framework::SemaphoreLock lock(StatusLock());
    // Earlier states are not replayed: a new writer sees only the writes that follow.
    if (StatusOutputs* o = gSlot.Get()) o->writer = std::move(writer);
}

bool OutputState(Output output) {
    framework::SemaphoreLock lock(StatusLock());
    StatusOutputs* o = gSlot.Get();
    return o && o->state[static_cast<size_t>(output)];
}

int OutputWriteCount(Output output) {
    framework::SemaphoreLock lock(StatusLock());
    StatusOutputs* o = gSlot.Get();
    return o ? o->writes[static_cast<size_t>(output)] : 0;
}

void SetDiagnosticFlag(StatusFlag* flag) {
    framework::SemaphoreLock lock(StatusLock());
    if (StatusOutputs* o = gSlot.Get()) o->diagnostic = flag;
}

void SetMaintenanceFlags(StatusFlag* first, StatusFlag* second) {
    framework::SemaphoreLock lock(StatusLock());
    StatusOutputs* o = gSlot.Get();
    if (!o) return;
    o->maintenance[0] = first;
    o->maintenance[1] = second;
}

StatusFlag* DiagnosticFlag() {
    framework::SemaphoreLock lock(StatusLock());
    StatusOutputs* o = gSlot.Get();
    return o ? o->diagnostic : nullptr;
}

void UpdateOutput(Output output) {
    framework::SemaphoreLock lock(StatusLock());
    if (StatusOutputs* o = gSlot.Get()) WriteLocked(*o, output, Compute(*o, output));
}

void WriteOutput(Output output, bool on) {
    framework::SemaphoreLock lock(StatusLock());
    // The forced state holds only until the next UpdateOutput of this output recomputes it from
    // the flags.
    if (StatusOutputs* o = gSlot.Get()) WriteLocked(*o, output, on);
}

void ResetOutputsForTests() {
    framework::SemaphoreLock lock(StatusLock());
    StatusOutputs* o = gSlot.Get();
    if (!o) return;
    // Clears states, counts and flag pointers; an installed writer stays.
    o->state.fill(false);
    o->writes.fill(0);
    o->diagnostic = nullptr;
    o->maintenance[0] = o->maintenance[1] = nullptr;
}

} // namespace status
