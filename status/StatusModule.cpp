/*
 * Brings the status module up and down by calling its parts in a fixed order: first the state kept
 * in StatusOwners, then the flags, then the tasks. Shutdown takes them down the other way round.
 */
#include "status/StatusModule.h"

#include "settings/Settings.h"
#include "settings/VariableIds.h"
#include "status/Monitors.h"
#include "status/StatusFlag.h"
#include "status/StatusOutputs.h"
#include "status/Warnings.h"

namespace status {

void InitStatusFlags(StatusOwners& owners) {
    InitOutputs(owners.outputs);
    InitStatusFlagList(owners.flagList);
    InitWarnings(owners.warnings);
    InitMonitorState(owners.monitors);
}

void CreateStatusFlags() {
    CreateWarningFlags();
    if (settings::SetupVariableList* vars = settings::Variables())
        vars->AttachHandler(settings::varid::kServiceClear, &OnServiceClear);
}

void InitMonitors() {
    CreateMonitors();
}

void StartStatus() {
    StartMonitors();
}

void RaiseStartupNotice() {
    RaiseSystemReset();
}

void ShutdownStatus(StatusOwners& owners) {
    // Comes first because the tasks report to the flags that are deleted below.
    DestroyMonitors();
    if (settings::SetupVariableList* vars = settings::Variables())
        vars->AttachHandler(settings::varid::kServiceClear, nullptr);
    SetWarningDisplay(nullptr);
    // Done while the list still exists, since listed flags remove themselves from it.
    DestroyWarningFlags();
    ShutdownStatusFlagList(owners.flagList);
    owners.monitors.Reset();
    owners.warnings.Reset();
    owners.outputs.Reset();
}

} // namespace status
