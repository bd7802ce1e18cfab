#include "host/Assembly.h"

#include "actions/ActionEditors.h"
#include "actions/ActionModule.h"
#include "actions/Actions.h"
#include "actions/OtherActions.h"
#include "flow/FlowEditors.h"
#include "flow/FlowModule.h"
#include "framework/AMXMesgExchange.h"
#include "framework/FormatFlags.h"
#include "framework/FrontPanel.h"
#include "framework/Kernel.h"
#include "framework/NamedObjectList.h"
#include "frontpanel/display/EANSIDisplayWindow.h"
#include "frontpanel/display/I2CDispKeybDevice.h"
#include "frontpanel/display/I2CDispKeybSerialDevice.h"
#include "frontpanel/display/I2CDisplayWindow.h"
#include "frontpanel/edit/Beeper.h"
#include "frontpanel/edit/PanelServices.h"
#include "frontpanel/keyboard/KeyboardModule.h"
#include "frontpanel/messages/MessageCommands.h"
#include "frontpanel/messages/MessageModule.h"
#include "frontpanel/mirror/PanelMirror.h"
#include "frontpanel/ui/FrontPanel.h"
#include "gas/EGasDesc.h"
#include "gas/GasCodes.h"
#include "gas/GasEditors.h"
#include "gas/GasSourceList.h"
#include "gas/GasSources.h"
#include "gas/Gases.h"
#include "io/board/Board.h"
#include "io/channels/AnalogChannels.h"
#include "io/channels/AppAnalogChannels.h"
#include "io/channels/DigitalChannels.h"
#include "io/channels/SignalBlinker.h"
#include "io/i2c/I2CBus.h"
#include "io/map/IOMap.h"
#include "io/plant/Plant.h"
#include "io/serial/DispKeybSerialDevice.h"
#include "io/serial/SerialChannel.h"
#include "io/sim/SimulatedIO.h"
#include "io/tables/Tables.h"
#include "ozone/Ozone.h"
#include "ozone/OzoneMenus.h"
#include "ozone/OzoneModule.h"
#include "remote/VTRProtocol.h"
#include "remote/families/ConfigDescription.h"
#include "remote/families/Families.h"
#include "remote/ports/Ports.h"
#include "settings/Settings.h"
#include "settings/VariableIds.h"
#include "settings/VariableTypes.h"
#include "status/Monitors.h"
#include "status/StatusModule.h"
#include "status/StatusOutputs.h"
#include "storage/FactoryConfig.h"
#include "storage/StorageModule.h"
#include "storage/StorageNotices.h"

#include <cmath>
#include <cstdio>

namespace {
void LabelMessageKeys();
void ShutdownFrontPanel();
} // namespace

namespace {

bool I2CDisplay(const StartupOptions& o) {
    return o.displayDevice == 3 || o.displayDevice == 5;
}

} // namespace

// Display types 3 and 5 show the front panel on the I2C display board;
// its window exists from the start, the board once the bus does.
Assembly::Assembly(const HostOptions& host) : host_(host) {
    if (I2CDisplay(boot::Options())) {
        lateBus_ = std::make_unique<LateI2CDisplayBus>();
        window_ = std::make_unique<EI2C_HW_DisplayWindow>(*lateBus_);
    } else {
        window_ = std::make_unique<EANSIDisplayWindow>(2, 40, 10);
    }
    plan_.createDevices = [this] { createDevices(); };
    plan_.console = [this](const EString& text) {
        if (console_) console_->WriteText(text);
    };
    plan_.strobeWatchdog = [] {
        if (EPC_Device* b = board::Board()) b->WatchdogTick();
    };
    wireStorage();
    wireSettings();
    wireStatusAndMessages();
    wireIO();
    wireRemote();
    wirePlant();
    wireGas();
    wireFlow();
    wireOzone();
    wireFrontPanel();
    wireStatusHooks();
    wireActions();
    // The message display starts last of all.
    plan_.startPhase.push_back([] { messages::StartDisplayMessages(); });
    wireShutdown();
}

Assembly::~Assembly() = default;

void Assembly::PostKey(uint16_t code) {
    if (keyboard::KeyboardDriver* kb = keyboard::Driver()) kb->keyPressed(code & 0x0FFF);
}

// The board first (its "pcsm" guards every host file), then the front
// panel's display/keyboard device and the console channel on it.
void Assembly::createDevices() {
    const StartupOptions& o = boot::Options();
    uint32_t flags = 1;
    if (o.cpuType == 1) {
        flags = (o.displayDevice == 0 ? 0x1u : 0u) | (o.watchdogEnabled ? 0x100u : 0u);
    }
    EPC_Device* b = board::CreateBoardDevice(o.cpuType, flags, 100.0f);
    PCF8584_Device& bus = i2c::CreateBus(b, o);
    if (lateBus_) {
        i2cBoard_ = std::make_unique<EI2C_HW_DispKeybDevice>(
            &bus, static_cast<uint8_t>(o.displayAddress), b);
        lateBus_->Set(i2cBoard_.get());
        auto* window = static_cast<EI2C_HW_DisplayWindow*>(window_.get());
        window->Start();
        i2cBoard_->StartKeypad([](int key) {
            if (keyboard::KeyboardDriver* kb = keyboard::Driver()) kb->keyPressed(key);
        });
        i2cSerial_ = std::make_unique<EI2C_HW_DispKeybSerialDevice>(window);
        console_ = std::make_unique<SerialChannel>("CONSOLE", 38179, i2cSerial_.get());
        return;
    }
    display_ = std::make_unique<EPC_DispKeybSerialDevice>(b, "EPC_DispKeyb");
    display_->AttachWindow(window_.get());
    console_ = std::make_unique<SerialChannel>("CONSOLE", 38179, display_.get());
}

void Assembly::wireStorage() {
    // What storage did to keep damaged or unwritable files safe, on
    // standard error.
    storage::SetNoticeSink([](const std::string& text) {
        std::fprintf(stderr, "%s\n", text.c_str());
        std::fflush(stderr);
    });
    plan_.Set(BootStep::Storage, [] {
        tables::RegisterTableClasses();
        const StartupOptions& o = boot::Options();
        storage::StorageOptions so;
        so.configFileName = o.configFile;
        so.resourceFileName = o.resourceFile;
        so.dataSize = o.dataSize;
        storage::InitStorage(so, board::Board()->Lock());
    });
    plan_.Set(BootStep::RemoveResources, [] { storage::RemoveResourceDevice(); });
}

namespace {

// CLOCK_ADJ reaches the board at boot and whenever it changes.
void ApplyClockAdjust() {
    settings::SetupVariableList* vars = settings::Variables();
    EPC_Device* b = board::Board();
    if (!vars || !b) return;
    if (auto* v = vars->Find<settings::FloatVariable>(settings::varid::kClockAdj))
        b->ClockAdjustment(v->Value());
}

} // namespace

void Assembly::wireSettings() {
    plan_.Set(BootStep::SetupVariables,
              [] { settings::InitSetupVariables(storage::FileSystemInstance()); });
    // D SAVE writes the settings still waiting for their delayed save.
    storage::SetPendingSaveHook([] {
        if (settings::SetupVariableList* vars = settings::Variables())
            if (vars->SavePending()) vars->SaveValues();
    });
    plan_.Set(BootStep::ClockAdjust, [] {
        ApplyClockAdjust();
        if (settings::SetupVariableList* vars = settings::Variables())
            vars->AttachHandler(settings::varid::kClockAdj, &ApplyClockAdjust);
    });
}

namespace {

// Where each port is reachable, on standard output; what failed, on
// standard error with the option that changes it.
void ReportPorts() {
    for (const std::string& line : remote::ports::StartupLines())
        std::fprintf(stdout, "%s\n", line.c_str());
    for (const std::string& line : remote::ports::PortErrors())
        std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stdout);
    std::fflush(stderr);
}

} // namespace

// Text strings, status flags, monitors and the message display, with the
// start-up messages and the first message once the boot is through.
void Assembly::wireStatusAndMessages() {
    plan_.Set(BootStep::TextStrings,
              [] { messages::InitTextStrings(storage::FileSystemInstance()); });
    plan_.Set(BootStep::StatusFlagList, [] { status::InitStatusFlags(); });
    plan_.Set(BootStep::StatusFlags, [] { status::CreateStatusFlags(); });
    plan_.Set(BootStep::Monitors, [] { status::InitMonitors(); });
    plan_.Set(BootStep::DisplayMessages, [this] {
        messages::InitDisplayMessages(storage::FileSystemInstance(), console_.get());
        LabelMessageKeys();
    });
    plan_.startPhase.push_back([] { status::StartStatus(); });
    plan_.raiseStartupMessages = [] { messages::RaiseStartupMessages(); };
    // The port lines come last, so a client that waits for them finds the
    // instrument booted, its start-up messages raised.
    plan_.showFirstMessage = [] {
        messages::ShowFirstMessage();
        ReportPorts();
    };
}

void Assembly::wireIO() {
    plan_.Set(BootStep::IOMap, [] {
        iomap::BuildOptions options;
        options.fs = storage::FileSystemInstance();
        options.board = board::Board();
        iomap::BuildIO(options);
    });
    // Step 31, the factory options, is wired with the gas sources (wireGas).
    plan_.Set(BootStep::StartIO, [] { iomap::StartIO(); });
}

// The remote command interface: its vocabulary and command families come
// before the ports that run it; the configuration description is built
// once every module it describes exists.

void Assembly::wireRemote() {
    plan_.Set(BootStep::Ports, [this] {
        remote::ports::PortOptions o;
        o.bindAddress = host_.bindAddress;
        o.tcp1Port = host_.tcp1Port;
        o.tcp2Port = host_.tcp2Port;
        o.com1 = host_.com1;
        o.com2 = host_.com2;
        o.linkDir = ".";
        o.board = board::Board();
        o.fs = storage::FileSystemInstance();
        o.refreshMessages = [] {
            if (auto* m = messages::MessageManager()) m->Refresh();
        };
        remote::ports::SetupPorts(o); // loads the vocabulary as well
        if (sim::SimulatedIOModule* m = sim::Module())
            m->setConsole(&remote::ports::ConsoleChannel());
        remote::RegisterCommandFamilies(remote::FamilyContext());
        messages::RegisterMessageCommands();
        frontpanel::PanelMirrorContext mirror;
        mirror.display = window_.get();
        frontpanel::RegisterPanelMirror(mirror);
    });
    plan_.Set(BootStep::StartPorts, [] { remote::ports::StartPorts(); });
    // The port tasks block in reads: their devices close before the kernel stops.
    plan_.beforeStop.push_back([] { remote::ports::StopPorts(); });
    plan_.Set(BootStep::ConfigDescription,
              [] { remote::InitConfigDescription(storage::FileSystemInstance()); });
}

namespace {

int32_t FactoryOptions() {
    settings::SetupVariableList* vars = settings::Variables();
    auto* v = vars ? vars->Find<settings::IntegerVariable>(settings::varid::kFactoryOpt) : nullptr;
    return v ? v->Value() : 0;
}

// What follows FACTORY_OPT: the I/O, then the gas sources and the ozone
// generator and photometer.
void ApplyFactoryOptions() {
    iomap::ApplyIOConfiguration();
    gas::ApplyFactoryOptions(FactoryOptions());
    ozone::ApplyOptions();
}

// The status outputs are bank 0 of their digital outputs; the states
// decided before the map existed are written once it does.
void InstallOutputWriter() {
    status::SetOutputWriter([](status::Output, const char* name, bool on) {
        iomap::IOMap* map = iomap::Map();
        if (DigOutChannel* out = map ? map->find<DigOutChannel>(name) : nullptr) out->setNormal(on);
    });
    for (int i = 0; i < status::kOutputCount; ++i) {
        const auto output = static_cast<status::Output>(i);
        status::WriteOutput(output, status::OutputState(output));
    }
}

// The engineering value of "BOX_TEMP", degrees C; false without the input.
bool ReadBoxTemperature(float& degrees) {
    iomap::IOMap* map = iomap::Map();
    auto* in = map ? map->find<AnalogInputChannel>("BOX_TEMP") : nullptr;
    if (!in) return false;
    degrees = in->engineeringValue(false);
    return degrees == degrees; // not NaN
}

// Warnings are echoed on COM1 (or COM2 when it is the main port) while its
// QUIET MODE is clear; the port calls the message refresh when its mode
// changes.
void InstallWarningEcho() {
    using remote::ports::PortId;
    const PortId port = remote::ports::Channel(PortId::Com1) ? PortId::Com1 : PortId::Com2;
    SerialChannel* channel = remote::ports::Channel(port);
    if (!channel) return;
    messages::SetWarningEcho(channel, [port] {
        auto* p = dynamic_cast<remote::VTRProtocol*>(remote::ports::Protocol(port));
        return p && !p->IsQuiet();
    });
}

// The message manager's keys go through the keyboard driver, routed to
// its own exchange.
void LabelMessageKeys() {
    messages::AppMessageDisplayManager* mm = messages::MessageManager();
    if (!mm) return;
    mm->SetKeyLabeler([](int key, const EString* label, AMXMesgExchange* route) {
        keyboard::KeyboardDriver* kb = keyboard::Driver();
        if (!kb) return;
        label ? kb->setLabel(key, *label, route) : kb->clearLabel(key);
    });
}

std::unique_ptr<edit::PanelServices>& Services() {
    static std::unique_ptr<edit::PanelServices> services;
    return services;
}

std::unique_ptr<edit::Beeper>& TheBeeper() {
    static std::unique_ptr<edit::Beeper> beeper;
    return beeper;
}

void CreateBeeper() {
    auto* out = iomap::Map() ? iomap::Map()->find<DigOutChannel>("AUDIBLE_BEEPER") : nullptr;
    TheBeeper() = std::make_unique<edit::Beeper>(edit::Beeper::Outputs{});
    TheBeeper()->CreateTask([out](bool on) {
        if (out) out->setState(on, 0, false);
    });
    edit::InstallBeeper(TheBeeper().get());
}

void PrintConfiguration() {
    const NamedObjectList* list = remote::ConfigDescription();
    if (!list) return;
    for (const NamedObject* line : list->Members<NamedObject>()) {
        EString text = line->Describe(fmtflags::kForcePrimary);
        remote::ports::ConsoleChannel().WriteText(text.AppendLine());
    }
}

void ShutdownFrontPanel() {
    panel::Install(nullptr);
    edit::InstallBeeper(nullptr);
    TheBeeper().reset();
    Services().reset();
    frontpanel::SetFrontPanelHooks({});
    keyboard::ShutdownKeyboard();
}

// The ozone menus' calibrations reach the actions: a manual zero-air action
// with the generator in CNST, and the standby at their end.
ozone::OzoneMenuHooks OzoneMenuHooks() {
    ozone::OzoneMenuHooks h;
    h.submitManual = [](float diluentLpm, float driveMv, bool measure) {
        actions::ActionModule* m = actions::Module();
        if (!m) return;
        auto* manual = new actions::ManualAction(0, gas::code::kZero, 0.0f, diluentLpm,
                                                 actions::o3mode::kConst, driveMv);
        manual->SetMeasure(measure);
        m->Submit(manual, false);
    };
    h.standby = [] {
        if (actions::ActionModule* m = actions::Module()) m->StandbyIfFlowing(1);
    };
    return h;
}

} // namespace

// The gas units and names (step 6) with their listing commands, the gas
// sources and the permeation oven (step 18), the test values once the
// message display exists, the factory options at step 31 and on every change
// of FACTORY_OPT, the oven's task in the start phase, and the regulator
// pressure for the status monitor.
void Assembly::wireGas() {
    plan_.Set(BootStep::Gases, [] {
        gas::InitGases(storage::FileSystemInstance());
        gas::RegisterGasCommands();
    });
    plan_.Set(BootStep::GasSources, [] {
        gas::SourceOptions o;
        o.fs = storage::FileSystemInstance();
        o.map = iomap::Map();
        gas::InitGasSources(o);
        gas::AttachGasMenus({[] {
                                 actions::ActionModule* m = actions::Module();
                                 return m && m->FlowActive();
                             },
                             &FactoryOptions});
        status::UpdateMonitorHooks([](status::MonitorHooks& hooks) {
            hooks.regulatorPressure = [](float& psig) { return gas::RegulatorPressure(psig); };
        });
    });
    plan_.Set(BootStep::DisplayAndFactory, [] {
        gas::AttachMessages();
        ApplyFactoryOptions();
        if (settings::SetupVariableList* vars = settings::Variables())
            vars->AttachHandler(settings::varid::kFactoryOpt, &ApplyFactoryOptions);
    });
    plan_.startPhase.push_back([] { gas::StartGasSources(); });
    plan_.shutdown.push_back([] {
        status::UpdateMonitorHooks(
            [](status::MonitorHooks& hooks) { hooks.regulatorPressure = nullptr; });
        gas::ShutdownGasSources();
        gas::UnregisterGasCommands();
        gas::ShutdownGases();
    });
}

// The action model and the sequences, started after the modules whose
// tasks they drive; shut down before the modules they reach.
void Assembly::wireActions() {
    warningHooks_.standbyIfFlowing = [] { actions::StandbyIfFlowing(); };
    plan_.Set(BootStep::ActionsAndSequences, [] {
        actions::ActionsOptions o;
        o.fs = storage::FileSystemInstance();
        o.instrumentPlant = true;
        actions::InitActions(o);
        actions::AttachGenerateKey();
    });
    plan_.startPhase.push_back([] { actions::StartActions(); });
    plan_.shutdown.insert(plan_.shutdown.begin(), [] { actions::ShutdownActions(); });
}

// The hooks through which status and messages reach the I/O and the ports,
// installed first in the start phase, once every module exists.
void Assembly::wireStatusHooks() {
    plan_.startPhase.insert(plan_.startPhase.begin(), [] {
        InstallOutputWriter();
        // FIXME: the analog calibration checks, once their module exists.
        status::UpdateMonitorHooks(
            [](status::MonitorHooks& hooks) { hooks.boxTemperature = &ReadBoxTemperature; });
        messages::SetBoxTemperatureReader([] {
            float degrees = NAN;
            return ReadBoxTemperature(degrees) ? degrees : NAN;
        });
        InstallWarningEcho();
    });
}

// The keyboard driver and menus, the beeper, the setup actions and the
// main screen's key loop that "Main" runs after the boot.
void Assembly::wireFrontPanel() {
    plan_.Set(BootStep::KeyboardDriver, [this] {
        keyboard::KeyboardDriver& kb = keyboard::InitKeyboardDriver(console_.get());
        Services() = std::make_unique<edit::PanelServices>(kb, &remote::ports::ConsoleChannel());
        panel::Install(Services().get());
    });
    plan_.Set(BootStep::KeyboardMenus,
              [] { keyboard::InitKeyboardMenus(storage::FileSystemInstance()); });
    plan_.Set(BootStep::Beeper, [] { CreateBeeper(); });
    plan_.Set(BootStep::MenuHandlers, [] {
        frontpanel::InitMenuHandlers();
        frontpanel::ModifyFrontPanelHooks([](frontpanel::FrontPanelHooks& hooks) {
            hooks.printConfiguration = &PrintConfiguration;
            hooks.setClock = [](const DateTime& when) {
                if (EPC_Device* b = board::Board()) b->SetClock(when);
            };
            // STBY: a standby from the front panel (origin 1) while gas flows.
            hooks.standby = [] {
                if (actions::ActionModule* m = actions::Module()) m->StandbyIfFlowing(1);
            };
        });
    });
    plan_.startPhase.push_back([] {
        if (TheBeeper()) TheBeeper()->Start();
    });
    plan_.frontPanelLoop = [] { frontpanel::FrontPanelLoop(); };
}

namespace {

// What the instrument's own gas sources hold, for the plant's sources whose
// content is "DECLARED": the ports' gases as mole fractions, the tube's rate
// in NGM with its gas and molar mass. Nothing before the sources exist or
// for a source that holds no gas.
std::optional<plant::Declared> DeclaredSource(int source) {
    static constexpr uint16_t kCodes[] = {gas::kPort1, gas::kPort2, gas::kPort3, gas::kPort4,
                                          gas::kPermTube1};
    gas::GasSourceList* list = gas::Sources();
    if (!list || source < 0 || source > 4) return std::nullopt;
    const GasSource* s = list->Find(kCodes[source]);
    if (!s) return std::nullopt;
    const EGasConc conc = s->Conc();
    plant::Declared d;
    for (int i = 0; i < conc.Count(); ++i) {
        const GasConcEntry& e = conc.At(i);
        const EGasDesc* desc = gas::FindGas(e.gas);
        if (!desc || !(e.value > 0.0f)) continue;
        const std::string name = desc->PrimaryName().c_str();
        if (source < 4) {
            d.fractions.emplace_back(name, e.value);
        } else if (d.gas.empty()) {
            d.gas = name;
            d.ngm = e.value * 1e9; // g/min
            d.molarMass = desc->MolarMass();
        }
    }
    if (d.fractions.empty() && d.gas.empty()) return std::nullopt;
    return d;
}

} // namespace

// The plant joins the boards once they are built, steps from the start of
// the I/O and stops before the kernel, while the boards still exist. With
// --plant off nothing of it exists: the open loop of the simulated boards.
void Assembly::wirePlant() {
    if (!host_.plant) return;
    plant_ = std::make_unique<plant::Plant>(host_.plantFile, &DeclaredSource);
    BootPlan::Hook build = plan_.steps[static_cast<size_t>(BootStep::IOMap)];
    plan_.Set(BootStep::IOMap, [this, build] {
        if (build) build();
        if (sim::SimulatedIOModule* m = sim::Module()) plant_->attach(*m);
    });
    BootPlan::Hook startIO = plan_.steps[static_cast<size_t>(BootStep::StartIO)];
    plan_.Set(BootStep::StartIO, [this, startIO] {
        if (startIO) startIO();
        plant_->start();
    });
    plan_.beforeStop.push_back([this] { plant_->detach(); });
}

// The ozone generator (step 20) and the photometer (step 21), their tasks
// in the start phase; FACTORY_OPT reaches them with the gas sources.
void Assembly::wireOzone() {
    // The calibrations' actions: a manual zero-air action with the generator
    // in CNST at a drive, and the standby.
    ozone::CalibrationActions calibration;
    calibration.submitManual = [](float diluentLpm, float driveMv, bool measure) {
        actions::ActionModule* m = actions::Module();
        if (!m) return;
        auto* a =
            new actions::ManualAction(actions::origin::kStartup, gas::code::kZero, 0.0f, diluentLpm,
                                      static_cast<int32_t>(ozone::GenMode::Const), driveMv);
        a->SetMeasure(measure);
        m->Submit(a, false);
    };
    calibration.standby = [] { actions::StandbyIfFlowing(); };
    ozone::SetCalibrationActions(std::move(calibration));
    plan_.Set(BootStep::OzoneGenerator,
              [] { ozone::InitGenerator(storage::FileSystemInstance()); });
    plan_.Set(BootStep::Photometer, [] {
        ozone::InitPhotometer(storage::FileSystemInstance());
        ozone::AttachOzoneMenus(OzoneMenuHooks());
    });
    plan_.startPhase.push_back([] {
        ozone::StartGenerator();
        ozone::StartPhotometer();
    });
    plan_.shutdown.insert(plan_.shutdown.begin(), [] {
        ozone::ShutdownOzone();
        ozone::SetCalibrationActions({});
    });
}

// The mass flow controllers (step 19): their pressure supervision runs in
// the status monitor, their warnings clear their bits, and their test
// values join the message rotation once the messages exist.
void Assembly::wireFlow() {
    warningHooks_.clearControllerWarnings = [](status::Warning w) {
        flow::ClearControllerWarning(w);
    };
    plan_.Set(BootStep::FlowControllers, [this] {
        flow::FlowOptions o;
        o.fs = storage::FileSystemInstance();
        o.map = iomap::Map();
        o.factoryOptions = FactoryOptions();
        flow::InitFlowControllers(o);
        flow::AttachFlowMenus({&FactoryOptions});
        status::UpdateMonitorHooks([](status::MonitorHooks& hooks) {
            hooks.refreshControllerPressure = [] { flow::CheckControllerPressures(); };
        });
        status::SetWarningHooks(warningHooks_);
    });
    BootPlan::Hook messagesStep = plan_.steps[static_cast<size_t>(BootStep::DisplayMessages)];
    plan_.Set(BootStep::DisplayMessages, [messagesStep] {
        if (messagesStep) messagesStep();
        flow::BindFlowMessages();
    });
    // Before the I/O map goes: the controllers keep its channels.
    plan_.shutdown.push_back([] {
        status::UpdateMonitorHooks(
            [](status::MonitorHooks& hooks) { hooks.refreshControllerPressure = nullptr; });
        flow::ShutdownFlowControllers();
    });
}

int Assembly::Lamps(std::string* names, int* states, int max) {
    iomap::IOMap* map = iomap::Map();
    if (!map || max <= 0) return 0;
    BlinkerLamp lamps[8];
    const int n = map->blinker().snapshot(lamps, max < 8 ? max : 8);
    for (int i = 0; i < n; ++i) {
        names[i] = lamps[i].name;
        states[i] = lamps[i].state;
    }
    return n;
}

// After the kernel has stopped: settings still waiting for their delayed
// save are written, then the volumes are flushed and closed, and the
// console and the board go last.
void Assembly::wireShutdown() {
    plan_.shutdown.push_back([] {
        remote::ports::ShutdownPorts();
        remote::ShutdownConfigDescription();
        messages::ShutdownDisplayMessages();
        ShutdownFrontPanel(); // after the message manager, which labels keys
        status::ShutdownStatus();
        iomap::ShutdownIO();
    });
    plan_.shutdown.push_back([] {
        if (settings::SetupVariableList* vars = settings::Variables())
            if (vars->SavePending()) vars->SaveValues();
        settings::ShutdownSetupVariables();
    });
    plan_.shutdown.push_back([] { storage::ShutdownStorage(); });
    plan_.shutdown.push_back([this] {
        console_.reset();
        display_.reset();
        i2cSerial_.reset();
        if (lateBus_) lateBus_->Set(nullptr);
        i2cBoard_.reset();
        i2c::DestroyBus();
        board::DestroyBoardDevice();
    });
}
