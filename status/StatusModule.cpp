#include "status/StatusModule.h"

#include "settings/Settings.h"
#include "settings/VariableIds.h"
#include "status/Monitors.h"
#include "status/StatusFlag.h"
#include "status/StatusOutputs.h"
#include "status/Warnings.h"

namespace status {

void InitStatusFlags(ModuleOwner<NamedObjectList>& flagList) {
    InitStatusFlagList(flagList);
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

void ShutdownStatus(ModuleOwner<NamedObjectList>& flagList) {
    DestroyMonitors();
    if (settings::SetupVariableList* vars = settings::Variables())
        vars->AttachHandler(settings::varid::kServiceClear, nullptr);
    SetWarningDisplay(nullptr);
    DestroyWarningFlags();
    ShutdownStatusFlagList(flagList);
}

} // namespace status
