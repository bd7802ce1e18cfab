// The two monitor tasks: "StatusMonitor" (start-up notice, regulator
// pressure, box temperature, analog calibration) and "SystemServiceMonitor"
// (service interval and operating hours), and the SERVICE_CLEAR handler.
#pragma once

#include "framework/ModuleSlot.h"
#include <functional>

namespace status {

// What the monitors read from modules outside this one. An empty hook skips
// its check (the module is not part of this build yet).
struct MonitorHooks {
    // The flow controller list refreshes its pressure supervision.
    std::function<void()> refreshControllerPressure;
    // The regulator pressure of the gas sources, PSIG; false without one.
    std::function<bool(float& psig)> regulatorPressure;
    // The engineering value of the analog input "BOX_TEMP", degrees C.
    std::function<bool(float& degrees)> boxTemperature;
    // Analog calibration state, and the auto-calibrations that store their
    // result when they succeed (true on success).
    std::function<bool()> inputsCalibrated;
    std::function<bool()> outputsCalibrated;
    std::function<bool()> calibrateInputs;
    std::function<bool()> calibrateOutputs;
    // True while the outputs must not be calibrated (gas flows): the check
    // waits, pass by pass, until this turns false.
    std::function<bool()> outputsBusy;
};
// The hooks, the tasks and their stopwatches; everything here does
// nothing without it.
struct MonitorState;
framework::ModuleSlot<MonitorState>& MonitorsSlot();
// Boot step 7 (with the status flag list): the state, no tasks yet.
void InitMonitorState(framework::ModuleOwner<MonitorState>& owner);

void SetMonitorHooks(MonitorHooks hooks);
// Changes some of the hooks and keeps the others (each module fills its own).
void UpdateMonitorHooks(const std::function<void(MonitorHooks& hooks)>& edit);

// Boot step 16: ST_SYSTEM_OK and ST_DIAG_MODE off, then both tasks created
// (not started); the calibration and service stopwatches start.
void CreateMonitors();
// Start phase.
void StartMonitors();
// Wakes and stops both tasks and deletes them (shutdown, tests).
void DestroyMonitors();

// End of the boot: reports the system-reset condition and starts the
// stopwatch that withdraws it a minute later.
void RaiseSystemReset();

// One pass of each task's loop body (the tasks call them; tests may too).
void StatusMonitorPass();
void ServiceIntervalCheck();
void AddServiceMinutes(float minutes);

// The SERVICE_CLEAR change handler (installed by CreateStatusFlags).
void OnServiceClear();

} // namespace status
