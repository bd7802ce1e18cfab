// The status module's boot entries: the flag list, the warning flags, the
// monitors and the system-reset notice, in the order the boot calls them.
#pragma once

#include "framework/ModuleSlot.h"

class NamedObjectList;

namespace status {

// Boot step 7: the status lock "stsm" and the status flag list, kept by
// `flagList`.
void InitStatusFlags(ModuleOwner<NamedObjectList>& flagList);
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
void ShutdownStatus(ModuleOwner<NamedObjectList>& flagList);

} // namespace status
