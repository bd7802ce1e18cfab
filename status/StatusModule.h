// The status module's boot entries: the flag list, the warning flags, the
// monitors and the system-reset notice, in the order the boot calls them.
#pragma once

#include "status/Monitors.h"
#include "status/StatusFlag.h"
#include "status/StatusOutputs.h"
#include "status/Warnings.h"

namespace status {

// What the status module is made of.
struct StatusOwners {
    framework::ModuleOwner<StatusOutputs> outputs{OutputsSlot()};
    framework::ModuleOwner<framework::NamedObjectList> flagList{StatusFlagListSlot()};
    framework::ModuleOwner<WarningState> warnings{WarningsSlot()};
    framework::ModuleOwner<MonitorState> monitors{MonitorsSlot()};
};

// Boot step 7: the status lock "stsm", the outputs, the status flag list,
// the warnings' and the monitors' state, kept by `owners`.
void InitStatusFlags(StatusOwners& owners);
// Boot step 8: the warning flags of the instrument and the SERVICE_CLEAR
// handler (the setup variables exist from step 3).
void CreateStatusFlags();
// Boot step 16: status outputs ST_SYSTEM_OK and ST_DIAG_MODE off, then the
// "StatusMonitor" and "SystemServiceMonitor" tasks.
void InitMonitors();
// Start phase: starts both monitor tasks.
void StartStatus();
// Boot item 10: "SYSTEM RESET" (see RaiseSystemReset).
void RaiseStartupNotice();
// End of the run (after the kernel has stopped) and tests: tasks, flags,
// list.
void ShutdownStatus(StatusOwners& owners);

} // namespace status
