// The front panel's supervision task "FrontPanelUI": the display language
// (LANGUAGE_SELECT and the input "LANG2_SELECT"), the maintenance switch
// (the input "MAINT_MODE" with FACTORY_OPT bit 0x1000), the software
// maintenance mode with its time-out (MAINT_TIMEOUT hours), the mode field
// "MAINT" and the indicator "FAULT_LED". It owns the three flags behind
// them: warnings present (set by the message manager), the maintenance
// switch and the software maintenance mode (enabled only with FACTORY_OPT
// bit 0x0400).
#pragma once

#include "framework/EString.h"
#include "framework/Forward.h"
#include "framework/ModuleSlot.h"
#include "framework/Stopwatch.h"
#include "io/map/IOMap.h"
#include "status/StatusFlag.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace frontpanel {

// The FACTORY_OPT bits: kSoftwareMaintMode (0x0400), kMaintModeSwitch (0x1000).
namespace factory = ::io::map::factory;

// Indicator modes of "FAULT_LED".
namespace indicator {
constexpr int kOff = 0;
constexpr int kBlinking = 1;
constexpr int kOn = 2;
} // namespace indicator

// The name choice for a LANGUAGE_SELECT choice ("ENGL", "SECD", "EXTN")
// and the second-language input: 0x0800 for "SECD", or "EXTN" with the
// input active; 0x0400 otherwise.
uint32_t NameChoiceFor(const framework::EString& language, bool secondLanguageInput);

// What the supervision reads and drives. Every member may stay empty (the
// input then reads as off, the output is left out).
struct SupervisionIo {
    std::function<framework::EString()> language; // LANGUAGE_SELECT's choice name
    std::function<bool()> secondLanguageInput;
    std::function<int32_t()> factoryOptions;
    std::function<bool()> maintenanceInput;
    std::function<float()> maintenanceTimeoutHours;
    // After the name choice changed: the mode field redrawn, the message
    // field refreshed.
    std::function<void()> languageChanged;
    std::function<void(bool on)> maintenanceMode; // mode 102 "MAINT"
    std::function<void(int mode)> faultLed;       // indicator mode
    std::function<void()> diagModeOutput;         // "ST_DIAG_MODE" recomputed
};
// The instrument's: the setup variables, the I/O map, the mode and message
// managers and the status outputs, looked up at use.
SupervisionIo InstrumentSupervisionIo();

class PanelSupervisor {
public:
    static constexpr int kPeriodMs = 1000;
    static constexpr int kPriority = 41;
    static constexpr int kStackSize = 900;

    explicit PanelSupervisor(SupervisionIo io);
    ~PanelSupervisor();
    PanelSupervisor(const PanelSupervisor&) = delete;
    PanelSupervisor& operator=(const PanelSupervisor&) = delete;

    // One pass of the task (the first applies everything once).
    void Pass();
    // The language part alone (boot: the default name choice).
    void ApplyLanguage();
    // FACTORY_OPT: the software maintenance flag is enabled only with bit
    // 0x0400 (disabling an active flag ends the mode).
    void applyOptions(int32_t factoryOptions);

    // V MAINT and the MNT menu.
    void SetSoftwareMaintenance(bool on);
    bool SoftwareMaintenance() const { return software_.IsActive(); }
    bool SoftwareMaintenanceOffered() const { return software_.IsEnabled(); }
    // Either maintenance flag.
    bool Maintenance() const { return switch_.IsActive() || software_.IsActive(); }

    status::AppStatusFlag& WarningsPresentFlag() { return warnings_; }
    status::AppStatusFlag& MaintenanceSwitchFlag() { return switch_; }
    status::AppStatusFlag& SoftwareMaintenanceFlag() { return software_; }

    // "FrontPanelUI": created stopped; start runs a pass every period.
    void Start();
    void Stop();

private:
    void Wake();
    void LanguagePart(bool first);
    void SwitchPart(bool first);
    void TimeoutPart();

    SupervisionIo io_;
    status::AppStatusFlag warnings_;
    status::AppStatusFlag switch_;
    status::AppStatusFlag software_;
    std::atomic<bool> softwareStarted_{false};
    std::mutex mutex_; // the pass state below
    bool first_ = true;
    framework::EString language_; // last seen
    bool secondInput_ = false;
    bool switchOn_ = false;
    bool lastSwitch_ = false, lastSoftware_ = false, lastWarnings_ = false;
    framework::Stopwatch maintenanceWatch_;
    std::unique_ptr<framework::AMXTask> task_;
};

// Boot step 11: the default name choice from LANGUAGE_SELECT and the input.
void ApplyDisplayLanguage(const SupervisionIo& io = InstrumentSupervisionIo());
// Boot step 24: the supervisor with its flags (the software maintenance
// flag enabled by the present FACTORY_OPT) and its task, stopped; the
// flags reach the status outputs. `owner` keeps it, replacing an earlier one.
PanelSupervisor& InitSupervision(framework::ModuleOwner<PanelSupervisor>& owner,
                                 SupervisionIo io = InstrumentSupervisionIo());
// Where the supervisor is installed: null before InitSupervision and after
// ShutdownSupervision.
framework::ModuleSlot<PanelSupervisor>& SupervisionSlot();
PanelSupervisor* Supervision();
// Start phase: "FrontPanelUI".
void StartSupervision();
// After the kernel has stopped.
void ShutdownSupervision(framework::ModuleOwner<PanelSupervisor>& owner);

// Through the supervisor; false / nothing without it.
bool MaintenanceActive();
bool SoftwareMaintenanceOn();
void SetSoftwareMaintenance(bool on);
void ApplyMaintenanceOption(int32_t factoryOptions);

} // namespace frontpanel
