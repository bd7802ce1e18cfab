// IOMap: the instrument's I/O as built at start-up: the six simulated
// boards, every named signal on them, the signal list and its blinker, the
// "IOWatchdog" and "AnalogInput" tasks, and the outputs' safe state.
#pragma once

#include "framework/AMXSemaphore.h"
#include "framework/Forward.h"
#include "framework/ModuleSlot.h"
#include "io/channels/AnalogInputTask.h"
#include "io/channels/AppAnalogChannels.h"
#include "io/channels/AppDigitalChannels.h"
#include "io/channels/ChannelSemaphores.h"
#include "io/channels/ESignalBlinker.h"
#include "io/channels/IOChannelList.h"
#include "io/map/MapTables.h"
#include "io/pressure/PressureSensorList.h"
#include "io/sim/SimulatedIOModule.h"
#include "io/tables/Tables.h"
#include "storage/Forward.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace io {

namespace map {

struct BuildOptions {
    storage::FileSystem* fs = nullptr;        // "RESOURCE/Tables" and the board records
    framework::TextOutput* console = nullptr; // where audit lines go (none: kept as it was)
    FrontPanelBits* frontPanel = nullptr;     // the front-panel device, when one is fitted
    EPC_Device* board = nullptr;              // the CPU board; null: the board of the run
};

// FACTORY_OPT bits the I/O follows.
namespace factory {
constexpr int32_t kPermTube1 = 0x0001;
constexpr int32_t kDualGasOutput = 0x0080;
constexpr int32_t kHighPressDiluent = 0x0010;
constexpr int32_t kSoftwareMaintMode = 0x0400;
constexpr int32_t kMaintModeSwitch = 0x1000;
} // namespace factory

// The signals the map itself drives, kept for their users as well. Any of
// them is null when its channel could not be made.
struct MapSignals {
    DigOutChannel* relayWatchdog = nullptr;
    DigOutChannel* valveWatchdog = nullptr;
    DigOutChannel* systemOk = nullptr;
    DigOutChannel* o3GenStatus = nullptr;
    DigOutChannel* photoLampHeater = nullptr;
    DigOutChannel* o3GenHeater = nullptr;
    DigOutChannel* photoRefValve = nullptr;
    DigOutChannel* permHeater1 = nullptr;
    DigOutChannel* outputValveB = nullptr;
    DigInChannel* maintMode = nullptr;
    I2CAnalogOutputChannel* photoLampDrive = nullptr;
    I2CAnalogOutputChannel* o3GenDrive = nullptr;
};

class IOMap {
public:
    static constexpr int kWatchdogPriority = 113;
    static constexpr int kWatchdogStackSize = 700;
    static constexpr int kWatchdogPeriodMs = 2000;
    static constexpr int kBlinkerPeriodMs = 1000;

    // Builds everything, in the map's order, with the boards in `sim`
    // (which must outlive the map); the tasks exist but are stopped.
    IOMap(const BuildOptions& options, sim::SimulatedIOModule& sim);
    ~IOMap();
    IOMap(const IOMap&) = delete;
    IOMap& operator=(const IOMap&) = delete;

    // The options of FACTORY_OPT, then the A/D range on every analog input.
    void ApplyConfiguration(int32_t factoryOptions);
    // All outputs to bank 0, then the blinker, "IOWatchdog" and "AnalogInput".
    void Start();
    void Stop();
    // Bank 1 of the outputs that must not stay on through a reset.
    void SafeState();
    // One step of "IOWatchdog": bank 0 of both watchdog outputs = phase.
    void WatchdogBeat(bool phase);

    // Null when the board could not be made.
    AppSimulatedIODevice* Board(BoardId id) const;
    sim::SimulatedIOModule& Simulator() { return sim_; }

    IOChannelSet& Channels() { return channels_; }
    IOChannelList& GetSignals() { return channels_.GetSignals(); }
    // Any channel of the map by name, of the wanted class; null otherwise.
    template <typename T = IOChannel> T* Find(const char* name) const {
        return dynamic_cast<T*>(channels_.Find(framework::EString(name)));
    }
    const MapSignals& Keep() const { return keep_; }
    ESignalBlinker& Blinker() { return blinker_; }
    AnalogInputTask& GetAnalogInputTask() { return *analogTask_; }
    framework::AMXTask* WatchdogTask() const { return watchdog_.get(); }
    // "ACAL": serialises all analog calibration work and the signal browser.
    framework::AMXSemaphore& CalibrationLock() { return acal_; }
    // The four pressure sensors (their record loaded when built with a file
    // system).
    pressure::PressureSensorList& PressureSensors() { return *pressure_; }
    bool SoftwareMaintenance() const { return softwareMaint_; }

    // Replaces the A/D range step of applyConfiguration (the analog
    // configuration's own, once it exists); empty restores the default.
    void SetADRangeHook(std::function<void()> hook) { adRange_ = std::move(hook); }
    // 60 Hz, 0 to 5 V: counts 0 to 80000 on 0 to 5000 mV, times the gain
    // of the inputs with flag 0x2000.
    void ApplyDefaultADRange();

private:
    void CreateBoards(const BuildOptions& options);
    void SetStartupState();
    void CreateDigital(const BuildOptions& options);
    void CreateAnalogInputs();
    void CreateAnalogOutputs();
    void KeepSignals();
    void CreateWatchdogTask();
    void CreatePressureSensors(const BuildOptions& options);
    DigOutChannel* DigitalOutput(const DigitalSpec& row, const BuildOptions& options);
    DigInChannel* DigitalInput(const DigitalSpec& row, const BuildOptions& options);

    sim::SimulatedIOModule& sim_;
    std::array<AppSimulatedIODevice*, kBoardCount> boards_{};
    IOClassSemaphores semaphores_;
    IOChannelSet channels_;
    ESignalBlinker blinker_{kBlinkerPeriodMs};
    std::unique_ptr<AnalogInputTask> analogTask_;
    framework::AMXSemaphore acal_{"ACAL", framework::AMXSemaphore::kResource};
    std::unique_ptr<framework::AMXTask> watchdog_;
    std::unique_ptr<pressure::PressureSensorList> pressure_;
    MapSignals keep_;
    std::function<void()> adRange_;
    bool softwareMaint_ = false;
};

// Where the map of the run is installed: null before BuildIO and after
// ShutdownIO.
framework::ModuleSlot<IOMap>& MapSlot();
IOMap* Map();

// What BuildIO makes: the table list, the simulated I/O module and the map.
struct IOOwners {
    framework::ModuleOwner<framework::NamedObjectList> tables{tables::TablesSlot()};
    framework::ModuleOwner<sim::SimulatedIOModule> simulator{sim::SimulatorSlot()};
    framework::ModuleOwner<IOMap> map{MapSlot()};
};

// Boot step 9: the table list, the simulated I/O module with the boards,
// then the map, kept by `owners`; installs the map's safe state as the board
// reset's. Replaces an earlier map.
IOMap& BuildIO(IOOwners& owners, const BuildOptions& options);
// Boot step 31 and every change of FACTORY_OPT: applies the variable's value
// (0 when the variable is missing).
void ApplyIOConfiguration();
// Boot step 32.
void StartIO();
// The board reset's safe state (nothing without a map).
void SafeState();
// After the kernel has stopped and before the CPU board goes: removes the
// safe state hook, the map, the simulated I/O module and the table list.
void ShutdownIO(IOOwners& owners);

} // namespace map

} // namespace io
