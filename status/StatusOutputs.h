// The four status outputs and the flags they are computed from.
#pragma once

#include "framework/ModuleSlot.h"

#include <functional>

namespace status {

class StatusFlag;

enum class Output : int { SystemOk, TempAlarm, PressAlarm, DiagMode };
constexpr int kOutputCount = 4;

// The outputs' states, their writer and the flags they follow; everything
// below does nothing without it.
struct StatusOutputs;
framework::ModuleSlot<StatusOutputs>& OutputsSlot();
// Boot step 7 (with the status flag list): every output off, no writer.
void InitOutputs(framework::ModuleOwner<StatusOutputs>& owner);

// The output's signal name ("ST_SYSTEM_OK", ...).
const char* OutputName(Output output);

// Writes a status output (bank 0 of its digital output); the assembly
// installs it once the I/O map exists. Until then the states are only kept
// here (OutputState).
using OutputWriter = std::function<void(Output output, const char* name, bool on)>;
void SetOutputWriter(OutputWriter writer);

// The last state written (false before the first write).
bool OutputState(Output output);
// The number of writes so far (tests).
int OutputWriteCount(Output output);

// The flags that other modules own: diagnostic active (10.2) and the two
// maintenance flags. Their handlers call the Update functions below.
void SetDiagnosticFlag(StatusFlag* flag);
void SetMaintenanceFlags(StatusFlag* first, StatusFlag* second);
StatusFlag* DiagnosticFlag();

// Recompute one output from the flags and write it (under the status lock,
// so concurrent updates are written in the order they were computed).
void UpdateOutput(Output output);
// Writes a fixed state (boot: ST_SYSTEM_OK and ST_DIAG_MODE off).
void WriteOutput(Output output, bool on);
void ResetOutputsForTests();

} // namespace status
