#include "io/map/IOMap.h"

#include "framework/AMXTask.h"
#include "framework/Kernel.h"
#include "framework/NamedObjectList.h"
#include "io/board/Board.h"
#include "io/map/ResourceConversions.h"
#include "io/tables/Tables.h"
#include "settings/Settings.h"
#include "settings/VariableIds.h"
#include "settings/VariableTypes.h"

namespace iomap {
namespace {

// The A/D of 60 Hz and the 0 to 5 V range.
constexpr float kADCountsFullScale = 80000.0f;
constexpr float kADUnitsHigh = 5000.0f;

void OffInBank1(DigOutChannel* output) {
    if (output == nullptr) return;
    output->setState(false, 1, false);
    output->selectSource(1);
}

void ZeroInBank1(AnaOutChannel* output) {
    if (output == nullptr) return;
    output->setValue(0.0f, 1, Force::No, Calibrated::Yes);
    output->selectSource(1);
}

int32_t FactoryOptionsValue() {
    settings::SetupVariableList* vars = settings::Variables();
    if (vars == nullptr) return 0;
    auto* v = vars->Find<settings::IntegerVariable>(settings::varid::kFactoryOpt);
    return v ? v->Value() : 0;
}

void FollowOption(IOChannel* channel, int32_t options, int32_t bit) {
    if (channel) channel->setFlags((options & bit) ? kDigitalFlags : 0u, kDigitalFlags);
}

} // namespace

IOMap::IOMap(const BuildOptions& options, sim::SimulatedIOModule& sim) : sim_(sim) {
    createBoards(options);
    setStartupState();
    analogTask_ = std::make_unique<AnalogInputTask>(channels_.analogInputs());
    createDigital(options);
    createAnalogInputs();
    createAnalogOutputs();
    keepSignals();
    for (const DigitalSpec& row : DigitalSignals())
        if (row.role == DigitalRole::Blinker)
            blinker_.registerOutput(find<DigOutChannel>(row.name));
    signals().BuildIndex(NamedObjectList::kNameIndex | NamedObjectList::kIdIndex);
    createPressureSensors(options);
    createWatchdogTask();
}

IOMap::~IOMap() {
    stop();
}

void IOMap::createBoards(const BuildOptions& options) {
    if (options.console) sim_.setConsole(options.console);
    for (const BoardSpec& row : Boards()) {
        const sim::DeviceSpec device{row.name,          row.id,
                                     row.analogInputs,  row.analogOutputs,
                                     row.digitalInputs, row.digitalOutputs,
                                     row.record,        row.simulatorCommands};
        AppSimulatedIODevice* made = sim_.createDevice(device, options.fs);
        boards_[static_cast<size_t>(row.board)] = made ? made : sim_.find(EString(row.name));
    }
}

// The start-up values, then whatever each board of the simulator device
// list stored last.
void IOMap::setStartupState() {
    if (AppSimulatedIODevice* main = board(BoardId::Main)) {
        for (const StartupCounts& c : MainBoardStartupCounts())
            main->setAnalogInputs(c.channel, 1, c.counts);
        main->setDigitalInputs(0, kStartupInputsOn, 1);
    }
    if (AppSimulatedIODevice* keyboard = board(BoardId::Keyboard))
        keyboard->setDigitalInputs(0, kStartupInputsOn, 1);
    sim_.loadCommandDeviceRecords();
}

DigInChannel* IOMap::digitalInput(const DigitalSpec& row, const BuildOptions& options) {
    IODevice* device = board(row.board);
    const EString name(row.name);
    if (row.kind == DigitalKind::FrontPanelInput)
        return channels_.add(std::make_unique<FPDigitalInputChannel>(
            name, options.frontPanel, device, row.bit, row.activeLevel, kDigitalFlags,
            semaphores_.digitalInputs()));
    return channels_.add(std::make_unique<DigitalInputChannel>(
        name, device, row.bit, row.activeLevel, kDigitalFlags, semaphores_.digitalInputs()));
}

DigOutChannel* IOMap::digitalOutput(const DigitalSpec& row, const BuildOptions& options) {
    IODevice* device = board(row.board);
    const EString name(row.name);
    switch (row.kind) {
    case DigitalKind::I2COutput:
        return channels_.add(std::make_unique<I2CDigitalOutputChannel>(
            name, device, row.bit, row.activeLevel, kDigitalFlags,
            semaphores_.i2cDigitalOutputs()));
    case DigitalKind::FrontPanelOutput:
        return channels_.add(std::make_unique<FPDigitalOutputChannel>(
            name, options.frontPanel, row.bit, row.activeLevel, kDigitalFlags,
            semaphores_.frontPanelOutputs(), options.board));
    default:
        return channels_.add(std::make_unique<DigitalOutputChannel>(
            name, device, row.bit, row.activeLevel, kDigitalFlags, semaphores_.digitalOutputs()));
    }
}

void IOMap::createDigital(const BuildOptions& options) {
    for (const DigitalSpec& row : DigitalSignals()) {
        if (row.kind == DigitalKind::Input || row.kind == DigitalKind::FrontPanelInput) {
            digitalInput(row, options);
            continue;
        }
        DigOutChannel* output = digitalOutput(row, options);
        if (row.role == DigitalRole::ControlOutput) channels_.addControlOutput(output);
    }
}

// Each input converts through the table-list member it names, by that
// member's own kind: the map names the polynomial "VOLTS_TO_DEGC" for the
// temperature inputs flagged as tables (input in volts) and the table
// "MV_TO_LPM" for "PHOTO_FLOW" flagged as polynomial (input in mV).
void IOMap::createAnalogInputs() {
    for (const AnalogInputSpec& row : AnalogInputs()) {
        auto* input = channels_.add(std::make_unique<AnalogInputChannel>(
            EString(row.name), row.id, board(BoardId::Main), row.adChannel, row.flags,
            semaphores_.analogInputs()));
        if (row.conversionId != 0)
            input->setConversion(ConversionOf(tables::FindTable(row.conversionId)));
        if (row.flags & ioflags::kGain) input->setGain(kReadBackGain);
    }
}

void IOMap::createAnalogOutputs() {
    for (const AnalogOutputSpec& row : AnalogOutputs()) {
        IODevice* device = board(row.board);
        const EString name(row.name);
        if (row.kind == AnalogOutputKind::LampDrive) {
            channels_.add(std::make_unique<I2CAnalogOutputChannel>(name, device, row.daChannel,
                                                                   row.countsLow, row.countsHigh,
                                                                   semaphores_.i2cAnalogOutputs()));
            continue;
        }
        channels_.add(std::make_unique<AnalogOutputChannel>(name, row.id, device, row.daChannel,
                                                            row.flags, semaphores_.analogOutputs(),
                                                            find<AnaInChannel>(row.feedback)));
    }
}

void IOMap::createPressureSensors(const BuildOptions& options) {
    const bool highPressure = (FactoryOptionsValue() & factory::kHighPressDiluent) != 0;
    pressure_ = std::make_unique<pressure::PressureSensorList>(
        [this](const char* name) -> AnaInChannel* { return find<AnaInChannel>(name); },
        highPressure);
    if (options.fs) pressure_->Load(*options.fs);
}

void IOMap::keepSignals() {
    keep_.relayWatchdog = find<DigOutChannel>("RELAY_WATCHDOG");
    keep_.valveWatchdog = find<DigOutChannel>("VALVE_WATCHDOG");
    keep_.systemOk = find<DigOutChannel>("ST_SYSTEM_OK");
    keep_.o3GenStatus = find<DigOutChannel>("O3GEN_STATUS");
    keep_.photoLampHeater = find<DigOutChannel>("PHOTO_LAMP_HEATER");
    keep_.o3GenHeater = find<DigOutChannel>("O3_GEN_HEATER");
    keep_.photoRefValve = find<DigOutChannel>("PHOTO_REF_VALVE");
    keep_.permHeater1 = find<DigOutChannel>("PERM_HTR_1");
    keep_.outputValveB = find<DigOutChannel>("OUTPUT_VALVE_B");
    keep_.maintMode = find<DigInChannel>("MAINT_MODE");
    keep_.photoLampDrive = find<I2CAnalogOutputChannel>("PHOTO_LAMP_DRIVE");
    keep_.o3GenDrive = find<I2CAnalogOutputChannel>("O3_GEN_DRIVE");
}

// The relay and valve boards take the toggling as a sign of life. Stopping
// the task (stop) wakes its wait, so it never outlives the map.
void IOMap::createWatchdogTask() {
    watchdog_ = std::make_unique<AMXTask>(
        [this](AMXTask& self, const TaskMessage& message) {
            if (!message.IsStart()) return;
            for (bool phase = true; !self.StopRequested() && kernel::IsRunning(); phase = !phase) {
                watchdogBeat(phase);
                self.TaskWait(kWatchdogPeriodMs);
            }
        },
        "IOWatchdog", kWatchdogPriority, kWatchdogStackSize);
}

void IOMap::watchdogBeat(bool phase) {
    if (keep_.relayWatchdog) keep_.relayWatchdog->setState(phase, 0, false);
    if (keep_.valveWatchdog) keep_.valveWatchdog->setState(phase, 0, false);
}

void IOMap::applyConfiguration(int32_t factoryOptions) {
    softwareMaint_ = (factoryOptions & factory::kSoftwareMaintMode) != 0;
    FollowOption(keep_.maintMode, factoryOptions, factory::kMaintModeSwitch);
    // These two are expander outputs, which write their board whatever the
    // flag says; the flag tells their users whether the option is fitted.
    FollowOption(keep_.permHeater1, factoryOptions, factory::kPermTube1);
    FollowOption(keep_.outputValveB, factoryOptions, factory::kDualGasOutput);
    pressure_->SetHighPressureDiluent((factoryOptions & factory::kHighPressDiluent) != 0);
    if (adRange_)
        adRange_();
    else
        applyDefaultADRange();
}

void IOMap::applyDefaultADRange() {
    for (AnalogInputChannel* input : channels_.analogInputs()) {
        const float gain = (input->flags() & ioflags::kGain) ? input->gain() : 1.0f;
        input->setRange(0.0f, kADCountsFullScale, 0.0f, kADUnitsHigh * gain);
    }
}

void IOMap::start() {
    signals().releaseOverrides();
    blinker_.start();
    if (watchdog_) watchdog_->Start();
    analogTask_->start();
}

void IOMap::stop() {
    if (watchdog_) {
        watchdog_->Stop(0); // asks the loop to end, wakes its wait, then waits
        watchdog_->TaskWake();
        watchdog_->Stop(1000);
    }
    if (analogTask_) analogTask_->stop();
    blinker_.stop();
}

void IOMap::safeState() {
    OffInBank1(keep_.systemOk);
    OffInBank1(keep_.o3GenStatus);
    OffInBank1(keep_.photoLampHeater);
    OffInBank1(keep_.o3GenHeater);
    OffInBank1(keep_.photoRefValve);
    for (AnalogOutputChannel* output : channels_.analogOutputs())
        ZeroInBank1(output);
    ZeroInBank1(keep_.photoLampDrive);
    ZeroInBank1(keep_.o3GenDrive);
    // Without the toggling the relay board drops its relays.
    OffInBank1(keep_.relayWatchdog);
}

AppSimulatedIODevice* IOMap::board(BoardId id) const {
    return boards_[static_cast<size_t>(id)];
}

// ---------------------------------------------------------------------------
// Module entries

namespace {

std::unique_ptr<IOMap>& Instance() {
    static std::unique_ptr<IOMap> map;
    return map;
}

constexpr int kSafeStateFlushMs = 2000;

// The board whose reset runs the safe state.
EPC_Device*& HookedBoard() {
    static EPC_Device* board = nullptr;
    return board;
}

} // namespace

IOMap& BuildIO(const BuildOptions& options) {
    Instance().reset();
    tables::LoadTables(options.fs);
    sim::SimulatedIOModule& simulator = sim::CreateModule();
    Instance() = std::make_unique<IOMap>(options, simulator);
    HookedBoard() = options.board ? options.board : board::Board();
    if (HookedBoard()) HookedBoard()->SetSafeStateHook(&SafeState);
    return *Instance();
}

IOMap* Map() {
    return Instance().get();
}

void ApplyIOConfiguration() {
    if (IOMap* map = Map()) map->applyConfiguration(FactoryOptionsValue());
}

void StartIO() {
    if (IOMap* map = Map()) map->start();
}

// The reset's audit lines reach the console before the run ends.
void SafeState() {
    IOMap* map = Map();
    if (!map) return;
    map->safeState();
    map->simulator().audit().flush(kSafeStateFlushMs);
}

void ShutdownIO() {
    if (HookedBoard()) HookedBoard()->SetSafeStateHook(nullptr);
    HookedBoard() = nullptr;
    Instance().reset();
    sim::DestroyModule();
    tables::ShutdownTables();
}

} // namespace iomap
