// Start-up and shutdown of the instrument software inside the host process.
//
// The boot runs on the task "Main": the board and console devices, the
// watchdog strobe, then the module initialisation steps in their fixed
// order, the start phase, the start-up messages and finally the front
// panel's key loop. The modules are wired in by the program's assembly as
// lifecycle records of a BootPlan, so this layer depends on none of them.
#pragma once

#include "framework/EString.h"
#include "framework/StartupOptions.h"

#include <functional>
#include <vector>

namespace framework {

// The module initialisation steps, in boot order.
enum class BootStep : int {
    Storage = 1,
    TextStrings,
    SetupVariables,
    KeyboardDriver,
    KeyboardMenus,
    Gases,
    StatusFlagList,
    StatusFlags,
    IOMap,
    Beeper,
    DisplayLanguage,
    Banner,
    ClockAdjust,
    MenuHandlers,
    Ports,
    Monitors,
    TestChannel,
    GasSources,
    FlowControllers,
    OzoneGenerator,
    Photometer,
    SoftwareBanner,
    ActionsAndSequences,
    FrontPanelUI,
    Diagnostics,
    DisplayMessages,
    ConfigDescription,
    RemoveResources,
    AnalogOutputs,
    AnalogInputs,
    DisplayAndFactory,
    StartIO,
    StartPorts,
    ClearBanner,
};
constexpr int kBootStepCount = 34;

namespace boot {

// One module's part in the boot: created at its step, started in the start
// phase, asked to let go of blocked tasks before the kernel stops, shut
// down after it has stopped. Any hook may be empty.
struct ModuleLifecycle {
    using Hook = std::function<void()>;
    const char* name = "";
    BootStep step = BootStep::Storage;
    Hook create = {};
    Hook start = {};
    Hook beforeStop = {};
    Hook shutdown = {};
};

} // namespace boot

// What the boot walks. The records are created in step order (records of
// one step in the order they were added) and started in that order; their
// before-stop and shutdown hooks run in the exact reverse order, so a
// module goes before the modules made before it, which it may use.
struct BootPlan {
    using Hook = std::function<void()>;

    // Before the steps: board, I2C, display/keyboard device and "CONSOLE".
    Hook createDevices;
    // Writes front-panel text to "CONSOLE" (absent: discarded).
    std::function<void(const EString&)> console;
    // Strobes the board watchdog and toggles its heartbeat.
    Hook strobeWatchdog;
    // The modules, in the order they were added.
    std::vector<boot::ModuleLifecycle> modules;
    // Start-up messages (initialised volumes, system reset).
    Hook raiseStartupMessages;
    // Shows the first message and the mode (after a 250 ms pause).
    Hook showFirstMessage;
    // The front panel's top-level key loop; returns only when the kernel stops.
    Hook frontPanelLoop;
    // After every module's shutdown: what createDevices made.
    Hook destroyDevices;

    void Add(boot::ModuleLifecycle module) { modules.push_back(std::move(module)); }
    // The records in creation order.
    std::vector<const boot::ModuleLifecycle*> CreationOrder() const;
};

namespace boot {

// The start-up options in force (set before "Main" starts).
const StartupOptions& Options();
void SetOptions(const StartupOptions& options);

// Initialises the object framework and the kernel and starts "Main"
// running `plan` (which must outlive the run).
void StartKernel(BootPlan& plan);
// True once "Main" has finished the start phase.
bool BootComplete();
// Blocks until the boot is complete, at most timeoutMs of instrument time;
// false when it is not. On the manual clock a test's wait moves the clock
// through the boot's pauses.
bool WaitBootComplete(int timeoutMs);
// Stops the kernel (2 s pause), runs the plan's shutdown hooks and releases
// the kernel and the framework.
void ShutdownEntry();
// Watchdog strobing (the WATCHDOG diagnostic switches it off).
void SetWatchdogStrobing(bool on);
// The number of module steps walked so far (for the boot progress text).
int StepCounter();

} // namespace boot

} // namespace framework
