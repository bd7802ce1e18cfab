/*
 * Builds the instrument's I/O from the wiring tables, runs it and takes it down again.
 * Construction goes from boards to channels, then to the parts that look channels up by name, such
 * as the blinker and the pressure sensors. The free functions at the end install one map in a
 * slot, through which configuration, start-up and the board's reset hook reach it. The watchdog
 * writes bank 0 of its outputs, while the safe state fills bank 1 and switches outputs over to it.
 * The expected order is BuildIO, ApplyIOConfiguration, StartIO and finally ShutdownIO.
 */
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

namespace io {

namespace map {
namespace {

// The A/D of 60 Hz and the 0 to 5 V range.
constexpr float kADCountsFullScale = 80000.0f;
constexpr float kADUnitsHigh = 5000.0f;

void OffInBank1(DigOutChannel* output) {
    if (output == nullptr) return;
    // Bank 1 gets its value before it becomes the source; the other way round the output would
    // briefly follow whatever bank 1 held before. ZeroInBank1 keeps the same order.
    output->setState(false, 1, false);
    output->selectSource(1);
}

void ZeroInBank1(AnaOutChannel* output) {
    if (output == nullptr) return;
    output->setValue(0.0f, 1, Force::No, Calibrated::Yes);
    output->selectSource(1);
}

// A missing variable list or variable reads as 0, which means that every option is off.
int32_t FactoryOptionsValue() {
    settings::SetupVariableList* vars = settings::Variables();
    if (vars == nullptr) return 0;
    auto* v = vars->Find<settings::IntegerVariable>(settings::varid::kFactoryOpt);
    return v ? v->Value() : 0;
}

// Turns one option bit into the channel's hardware-enabled flag: options 0x1001 with bit 0x1000
// pass 0x1000 as the value, options 0x0001 pass 0. The second argument names the flag to change,
// so a cleared option also clears it.
void FollowOption(IOChannel* channel, int32_t options, int32_t bit) {
    if (channel) channel->setFlags((options & bit) ? kDigitalFlags : 0u, kDigitalFlags);
}

} // namespace

// The order of these steps matters. Channels take their board pointer when they are made, so the
// boards come first. Analog outputs look up their read-back inputs, so the inputs precede them.
// KeepSignals, the blinker and the pressure sensors find finished channels by name.
IOMap::IOMap(const BuildOptions& options, sim::SimulatedIOModule& sim) : sim_(sim) {
    CreateBoards(options);
    SetStartupState();
    analogTask_ = std::make_unique<AnalogInputTask>(channels_.AnalogInputs());
    CreateDigital(options);
    CreateAnalogInputs();
    CreateAnalogOutputs();
    KeepSignals();
    for (const DigitalSpec& row : DigitalSignals())
        if (row.role == DigitalRole::Blinker)
            blinker_.RegisterOutput(Find<DigOutChannel>(row.name));
    GetSignals().BuildIndex(framework::NamedObjectList::kNameIndex |
                            framework::NamedObjectList::kIdIndex);
    CreatePressureSensors(options);
    CreateWatchdogTask();
}

IOMap::~IOMap() {
    Stop();
}

void IOMap::CreateBoards(const BuildOptions& options) {
    if (options.console) sim_.SetConsole(options.console);
    for (const BoardSpec& row : Boards()) {
        const sim::DeviceSpec device{row.name,          row.id,
                                     row.analogInputs,  row.analogOutputs,
                                     row.digitalInputs, row.digitalOutputs,
                                     row.record,        row.simulatorCommands};
        // When CreateDevice gives null, the entry falls back to a device already held under that
        // name, and stays null if there is none.
        AppSimulatedIODevice* made = sim_.CreateDevice(device, options.fs);
        boards_[static_cast<size_t>(row.board)] =
            made ? made : sim_.Find(framework::EString(row.name));
    }
}

// The start-up values, then whatever each board of the simulator device
// list stored last.
void IOMap::SetStartupState() {
    if (AppSimulatedIODevice* main = Board(BoardId::Main)) {
        for (const StartupCounts& c : MainBoardStartupCounts())
            main->SetAnalogInputs(c.channel, 1, c.counts);
        main->SetDigitalInputs(0, kStartupInputsOn, 1);
    }
    if (AppSimulatedIODevice* keyboard = Board(BoardId::Keyboard))
        keyboard->SetDigitalInputs(0, kStartupInputsOn, 1);
    sim_.LoadCommandDeviceRecords();
}

DigInChannel* IOMap::DigitalInput(const DigitalSpec& row, const BuildOptions& options) {
    IODevice* device = Board(row.board);
    const framework::EString name(row.name);
    if (row.kind == DigitalKind::FrontPanelInput)
        return channels_.Add(std::make_unique<FPDigitalInputChannel>(
            name, options.frontPanel, device, row.bit, row.activeLevel, kDigitalFlags,
            semaphores_.DigitalInputs()));
    return channels_.Add(std::make_unique<DigitalInputChannel>(
        name, device, row.bit, row.activeLevel, kDigitalFlags, semaphores_.DigitalInputs()));
}

DigOutChannel* IOMap::DigitalOutput(const DigitalSpec& row, const BuildOptions& options) {
    IODevice* device = Board(row.board);
    const framework::EString name(row.name);
    switch (row.kind) {
    case DigitalKind::I2COutput:
        return channels_.Add(std::make_unique<I2CDigitalOutputChannel>(
            name, device, row.bit, row.activeLevel, kDigitalFlags,
            semaphores_.I2cDigitalOutputs()));
    // These channels take the CPU board instead of the row's device, so the Keyboard entry in
    // their table rows does not reach them.
    case DigitalKind::FrontPanelOutput:
        return channels_.Add(std::make_unique<FPDigitalOutputChannel>(
            name, options.frontPanel, row.bit, row.activeLevel, kDigitalFlags,
            semaphores_.FrontPanelOutputs(), options.board));
    default:
        return channels_.Add(std::make_unique<DigitalOutputChannel>(
            name, device, row.bit, row.activeLevel, kDigitalFlags, semaphores_.DigitalOutputs()));
    }
}

void IOMap::CreateDigital(const BuildOptions& options) {
    for (const DigitalSpec& row : DigitalSignals()) {
        if (row.kind == DigitalKind::Input || row.kind == DigitalKind::FrontPanelInput) {
            DigitalInput(row, options);
            continue;
        }
        DigOutChannel* output = DigitalOutput(row, options);
        if (row.role == DigitalRole::ControlOutput) channels_.AddControlOutput(output);
    }
}

// Each input converts through the table-list member it names, by that
// member's own kind: the map names the polynomial "VOLTS_TO_DEGC" for the
// temperature inputs flagged as tables (input in volts) and the table
// "MV_TO_LPM" for "PHOTO_FLOW" flagged as polynomial (input in mV).
void IOMap::CreateAnalogInputs() {
    for (const AnalogInputSpec& row : AnalogInputs()) {
        auto* input = channels_.Add(std::make_unique<AnalogInputChannel>(
            framework::EString(row.name), row.id, Board(BoardId::Main), row.adChannel, row.flags,
            semaphores_.AnalogInputs()));
        // Id 0 means no conversion. For other ids the table list must already be loaded, which
        // BuildIO does before it creates the map.
        if (row.conversionId != 0)
            input->SetConversion(ConversionOf(tables::FindTable(row.conversionId)));
        // ApplyDefaultADRange reads this gain back later to widen the input's range.
        if (row.flags & flags::kGain) input->SetGain(kReadBackGain);
    }
}

void IOMap::CreateAnalogOutputs() {
    for (const AnalogOutputSpec& row : AnalogOutputs()) {
        IODevice* device = Board(row.board);
        const framework::EString name(row.name);
        // Lamp drive rows name no read-back input, so they leave the loop before the lookup of
        // row.feedback, which is null for them.
        if (row.kind == AnalogOutputKind::LampDrive) {
            channels_.Add(std::make_unique<I2CAnalogOutputChannel>(name, device, row.daChannel,
                                                                   row.countsLow, row.countsHigh,
                                                                   semaphores_.I2cAnalogOutputs()));
            continue;
        }
        channels_.Add(std::make_unique<AnalogOutputChannel>(name, row.id, device, row.daChannel,
                                                            row.flags, semaphores_.AnalogOutputs(),
                                                            Find<AnaInChannel>(row.feedback)));
    }
}

void IOMap::CreatePressureSensors(const BuildOptions& options) {
    // The option is read from the variable here because ApplyConfiguration runs only later; that
    // method then passes the setting on again at each change.
    const bool highPressure = (FactoryOptionsValue() & factory::kHighPressDiluent) != 0;
    pressure_ = std::make_unique<pressure::PressureSensorList>(
        [this](const char* name) -> AnaInChannel* { return Find<AnaInChannel>(name); },
        highPressure);
    if (options.fs) pressure_->Load(*options.fs);
}

// The names must match the signal table exactly. Find also casts to the wanted class, so a renamed
// signal, or one of another kind, leaves its pointer null and the methods here skip it without any
// report.
void IOMap::KeepSignals() {
    keep_.relayWatchdog = Find<DigOutChannel>("RELAY_WATCHDOG");
    keep_.valveWatchdog = Find<DigOutChannel>("VALVE_WATCHDOG");
    keep_.systemOk = Find<DigOutChannel>("ST_SYSTEM_OK");
    keep_.o3GenStatus = Find<DigOutChannel>("O3GEN_STATUS");
    keep_.photoLampHeater = Find<DigOutChannel>("PHOTO_LAMP_HEATER");
    keep_.o3GenHeater = Find<DigOutChannel>("O3_GEN_HEATER");
    keep_.photoRefValve = Find<DigOutChannel>("PHOTO_REF_VALVE");
    keep_.permHeater1 = Find<DigOutChannel>("PERM_HTR_1");
    keep_.outputValveB = Find<DigOutChannel>("OUTPUT_VALVE_B");
    keep_.maintMode = Find<DigInChannel>("MAINT_MODE");
    keep_.photoLampDrive = Find<I2CAnalogOutputChannel>("PHOTO_LAMP_DRIVE");
    keep_.o3GenDrive = Find<I2CAnalogOutputChannel>("O3_GEN_DRIVE");
}

// The relay and valve boards take the toggling as a sign of life. Stopping
// the task (stop) wakes its wait, so it never outlives the map.
void IOMap::CreateWatchdogTask() {
    watchdog_ = std::make_unique<framework::AMXTask>(
        [this](framework::AMXTask& self, const framework::TaskMessage& message) {
            if (!message.IsStart()) return;
            // The phase flips on each pass, so with a wait of 2000 ms a watchdog output repeats
            // its on-off cycle every 4 seconds. Both conditions are tested again after each wait,
            // including one cut short by Stop.
            for (bool phase = true; !self.StopRequested() && framework::kernel::IsRunning();
                 phase = !phase) {
                WatchdogBeat(phase);
                self.TaskWait(kWatchdogPeriodMs);
            }
        },
        "IOWatchdog", kWatchdogPriority, kWatchdogStackSize);
}

// Writes bank 0 only. Once SafeState has switched the relay watchdog to bank 1, these beats no
// longer drive that output, even while the task still runs.
void IOMap::WatchdogBeat(bool phase) {
    if (keep_.relayWatchdog) keep_.relayWatchdog->setState(phase, 0, false);
    if (keep_.valveWatchdog) keep_.valveWatchdog->setState(phase, 0, false);
}

void IOMap::ApplyConfiguration(int32_t factoryOptions) {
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
        ApplyDefaultADRange();
}

void IOMap::ApplyDefaultADRange() {
    for (AnalogInputChannel* input : channels_.AnalogInputs()) {
        // A gain of 1.01 raises the upper limit to 5000 * 1.01 = 5050 mV, so 40000 counts, half of
        // full scale, stand for 2525 mV instead of 2500 mV.
        const float gain = (input->GetFlags() & flags::kGain) ? input->Gain() : 1.0f;
        input->SetRange(0.0f, kADCountsFullScale, 0.0f, kADUnitsHigh * gain);
    }
}

void IOMap::Start() {
    // Outputs left on bank 1 must return to bank 0 before the watchdog starts to write there.
    GetSignals().releaseOverrides();
    blinker_.Start();
    if (watchdog_) watchdog_->Start();
    analogTask_->Start();
}

void IOMap::Stop() {
    if (watchdog_) {
        watchdog_->Stop(0); // asks the loop to end, wakes its wait, then waits
        // Without this wake-up the task could sleep for the rest of its 2000 ms period, longer
        // than the 1000 ms given to the second Stop.
        watchdog_->TaskWake();
        watchdog_->Stop(1000);
    }
    if (analogTask_) analogTask_->Stop();
    blinker_.Stop();
}

void IOMap::SafeState() {
    OffInBank1(keep_.systemOk);
    OffInBank1(keep_.o3GenStatus);
    OffInBank1(keep_.photoLampHeater);
    OffInBank1(keep_.o3GenHeater);
    OffInBank1(keep_.photoRefValve);
    // The lamp drives are of another channel class, so they are zeroed separately through their
    // kept pointers.
    for (AnalogOutputChannel* output : channels_.AnalogOutputs())
        ZeroInBank1(output);
    ZeroInBank1(keep_.photoLampDrive);
    ZeroInBank1(keep_.o3GenDrive);
    // Without the toggling the relay board drops its relays.
    OffInBank1(keep_.relayWatchdog);
}

AppSimulatedIODevice* IOMap::Board(BoardId id) const {
    return boards_[static_cast<size_t>(id)];
}

// ---------------------------------------------------------------------------
// Module entries

namespace {

constinit framework::ModuleSlot<IOMap> gSlot;

constexpr int kSafeStateFlushMs = 2000;

// The board whose reset runs the safe state.
EPC_Device*& HookedBoard() {
    // Remembers which board was given the hook, so that ShutdownIO clears it on that same board.
    static EPC_Device* board = nullptr;
    return board;
}

} // namespace

IOMap& BuildIO(IOOwners& owners, const BuildOptions& options) {
    // The earlier map goes first, because it holds a reference to the simulator and pointers to
    // its boards, which are replaced next.
    owners.map.Reset();
    tables::LoadTables(owners.tables, options.fs);
    sim::SimulatedIOModule& simulator = owners.simulator.Create();
    IOMap& map = owners.map.Create(options, simulator);
    HookedBoard() = options.board ? options.board : board::Board();
    // The hook is a plain function that looks the map up when called, so it holds no pointer to
    // this particular map.
    if (HookedBoard()) HookedBoard()->SetSafeStateHook(&SafeState);
    return map;
}

framework::ModuleSlot<IOMap>& MapSlot() {
    return gSlot;
}

IOMap* Map() {
    return gSlot.Get();
}

void ApplyIOConfiguration() {
    if (IOMap* map = Map()) map->ApplyConfiguration(FactoryOptionsValue());
}

void StartIO() {
    if (IOMap* map = Map()) map->Start();
}

// The reset's audit lines reach the console before the run ends.
void SafeState() {
    IOMap* map = Map();
    if (!map) return;
    map->SafeState();
    map->Simulator().Audit().Flush(kSafeStateFlushMs);
}

// The hook is removed first, so that a board reset cannot call for the safe state during the
// teardown. The map goes before the simulator whose boards it points to, and the tables go last
// because the analog inputs' conversions were made from them.
void ShutdownIO(IOOwners& owners) {
    if (HookedBoard()) HookedBoard()->SetSafeStateHook(nullptr);
    HookedBoard() = nullptr;
    owners.map.Reset();
    owners.simulator.Reset();
    owners.tables.Reset();
}

} // namespace map

} // namespace io
