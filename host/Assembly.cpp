#include "host/Assembly.h"

#include "actions/Actions.h"
#include "flow/FlowModule.h"
#include "framework/AMXMesgExchange.h"
#include "framework/Kernel.h"
#include "frontpanel/display/EANSIDisplayWindow.h"
#include "frontpanel/messages/MessageModule.h"
#include "gas/GasSources.h"
#include "gas/Gases.h"
#include "io/board/Board.h"
#include "io/channels/SignalBlinker.h"
#include "io/i2c/I2CBus.h"
#include "io/map/IOMap.h"
#include "io/serial/DispKeybSerialDevice.h"
#include "io/serial/SerialChannel.h"
#include "io/sim/SimulatedIO.h"
#include "io/tables/Tables.h"
#include "ozone/OzoneModule.h"
#include "remote/families/ConfigDescription.h"
#include "remote/families/Families.h"
#include "remote/ports/Ports.h"
#include "settings/Settings.h"
#include "settings/VariableIds.h"
#include "settings/VariableTypes.h"
#include "status/Monitors.h"
#include "status/StatusModule.h"
#include "storage/StorageModule.h"

#include <cstdio>

Assembly::Assembly(const HostOptions& host)
    : host_(host), window_(std::make_unique<EANSIDisplayWindow>(2, 40, 10)),
      standardKeys_(std::make_unique<AMXMesgExchange>("STDQ", 10)) {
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
    wireGas();
    wireFlow();
    wireOzone();
    wireActions();
    // The message display starts last of all.
    plan_.startPhase.push_back([] { messages::StartDisplayMessages(); });
    wireShutdown();
}

Assembly::~Assembly() = default;

void Assembly::PostKey(uint16_t code) {
    standardKeys_->SendValue(code);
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
    i2c::CreateBus(b, o);
    // FIXME: the I2C display/keyboard device for -d 3 and -d 5.
    display_ = std::make_unique<EPC_DispKeybSerialDevice>(b, "EPC_DispKeyb");
    display_->AttachWindow(window_.get());
    console_ = std::make_unique<SerialChannel>("CONSOLE", 38179, display_.get());
}

void Assembly::wireStorage() {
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
    });
    plan_.startPhase.push_back([] { status::StartStatus(); });
    plan_.raiseStartupMessages = [] { messages::RaiseStartupMessages(); };
    // The port lines come last, so a client that waits for them finds the
    // instrument booted, its start-up messages raised.
    plan_.showFirstMessage = [] {
        messages::ShowFirstMessage();
        ReportPorts();
    };
    // FIXME: the front panel's top-level key loop; until it exists the
    // message display runs on its own and "Main" waits for the stop.
    plan_.frontPanelLoop = [] {
        messages::ResumeDisplays();
        while (kernel::Sleep(60000)) {
        }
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
        remote::FamilyContext context;
        context.display = window_.get();
        remote::RegisterCommandFamilies(context);
    });
    plan_.Set(BootStep::StartPorts, [] { remote::ports::StartPorts(); });
    // The port tasks block in reads: their devices close before the kernel stops.
    plan_.beforeStop.push_back([] { remote::ports::StopPorts(); });
    plan_.Set(BootStep::ConfigDescription,
              [] { remote::InitConfigDescription(storage::FileSystemInstance()); });
}

// The mass flow controllers (step 19): their pressure supervision runs in
// the status monitor, their warnings clear their bits, and their test
// values join the message rotation once the messages exist.
void Assembly::wireFlow() {
    monitorHooks_.refreshControllerPressure = [] { flow::CheckControllerPressures(); };
    warningHooks_.clearControllerWarnings = [](status::Warning w) {
        flow::ClearControllerWarning(w);
    };
    plan_.Set(BootStep::FlowControllers, [this] {
        flow::FlowOptions o;
        o.fs = storage::FileSystemInstance();
        o.map = iomap::Map();
        if (settings::SetupVariableList* vars = settings::Variables())
            if (auto* v = vars->Find<settings::IntegerVariable>(settings::varid::kFactoryOpt))
                o.factoryOptions = v->Value();
        flow::InitFlowControllers(o);
        status::SetMonitorHooks(monitorHooks_);
        status::SetWarningHooks(warningHooks_);
    });
    BootPlan::Hook messagesStep = plan_.steps[static_cast<size_t>(BootStep::DisplayMessages)];
    plan_.Set(BootStep::DisplayMessages, [messagesStep] {
        if (messagesStep) messagesStep();
        flow::BindFlowMessages();
    });
    // Before the I/O map goes: the controllers keep its channels.
    plan_.shutdown.push_back([] { flow::ShutdownFlowControllers(); });
}

namespace {

int32_t FactoryOptions() {
    settings::SetupVariableList* vars = settings::Variables();
    auto* v = vars ? vars->Find<settings::IntegerVariable>(settings::varid::kFactoryOpt) : nullptr;
    return v ? v->Value() : 0;
}

// What follows FACTORY_OPT: the I/O, then the gas sources.
void ApplyFactoryOptions() {
    iomap::ApplyIOConfiguration();
    gas::ApplyFactoryOptions(FactoryOptions());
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
        status::UpdateMonitorHooks([](status::MonitorHooks& hooks) {
            hooks.regulatorPressure = [](float& psig) { return gas::RegulatorPressure(psig); };
        });
    });
    plan_.Set(BootStep::DisplayAndFactory, [] {
        gas::AttachMessages();
        ApplyFactoryOptions();
        if (settings::SetupVariableList* vars = settings::Variables())
            vars->AttachHandler(settings::varid::kFactoryOpt, [] {
                ApplyFactoryOptions();
                ozone::ApplyOptions();
            });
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
    });
    plan_.startPhase.push_back([] { actions::StartActions(); });
    plan_.shutdown.insert(plan_.shutdown.begin(), [] { actions::ShutdownActions(); });
}

// The ozone generator (step 20) and the photometer (step 21); FACTORY_OPT
// changes reach them through the handler of the factory step.
void Assembly::wireOzone() {
    plan_.Set(BootStep::OzoneGenerator,
              [] { ozone::InitGenerator(storage::FileSystemInstance()); });
    plan_.Set(BootStep::Photometer, [] { ozone::InitPhotometer(storage::FileSystemInstance()); });
    plan_.startPhase.push_back([] {
        ozone::StartGenerator();
        ozone::StartPhotometer();
    });
    plan_.shutdown.insert(plan_.shutdown.begin(), [] { ozone::ShutdownOzone(); });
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
        i2c::DestroyBus();
        board::DestroyBoardDevice();
    });
}
