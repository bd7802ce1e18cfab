#include "host/Assembly.h"
#include "host/ModuleOwners.h"

#include "actions/ActionEditors.h"
#include "actions/ActionModule.h"
#include "actions/Actions.h"
#include "actions/GenAction.h"
#include "actions/OtherActions.h"
#include "actions/RememberedActions.h"
#include "actions/SequenceEditors.h"
#include "actions/SequenceList.h"
#include "diagnostics/Diagnostics.h"
#include "diagnostics/ModuleTests.h"
#include "diagnostics/ServiceTests.h"
#include "flow/FlowEditors.h"
#include "flow/FlowModule.h"
#include "framework/AMXMesgExchange.h"
#include "framework/Boot.h"
#include "framework/DateTime.h"
#include "framework/FormatFlags.h"
#include "framework/FrontPanel.h"
#include "framework/Kernel.h"
#include "framework/NamedObjectList.h"
#include "framework/TextLookup.h"
#include "frontpanel/display/EANSIDisplayWindow.h"
#include "frontpanel/display/EI2C_HW_DispKeybDevice.h"
#include "frontpanel/display/EI2C_HW_DispKeybSerialDevice.h"
#include "frontpanel/display/EI2C_HW_DisplayWindow.h"
#include "frontpanel/edit/Beeper.h"
#include "frontpanel/edit/Editors.h"
#include "frontpanel/edit/PanelServices.h"
#include "frontpanel/keyboard/KeyboardModule.h"
#include "frontpanel/messages/EModeManager.h"
#include "frontpanel/messages/MessageCommands.h"
#include "frontpanel/messages/MessageModule.h"
#include "frontpanel/mirror/PanelMirror.h"
#include "frontpanel/ports/PortMenus.h"
#include "frontpanel/ui/FrontPanel.h"
#include "frontpanel/ui/Supervision.h"
#include "gas/EGasDesc.h"
#include "gas/GasCodes.h"
#include "gas/GasEditors.h"
#include "gas/GasSourceList.h"
#include "gas/GasSources.h"
#include "gas/Gases.h"
#include "ids/KeywordTokens.h"
#include "ids/TextStrings.h"
#include "io/analog/AnalogModule.h"
#include "io/board/Board.h"
#include "io/channels/AnalogChannels.h"
#include "io/channels/AppAnalogChannels.h"
#include "io/channels/DigitalChannels.h"
#include "io/channels/ESignalBlinker.h"
#include "io/i2c/I2CBus.h"
#include "io/map/IOMap.h"
#include "io/plant/Plant.h"
#include "io/serial/EPC_DispKeybSerialDevice.h"
#include "io/serial/SerialChannel.h"
#include "io/sim/SimulatedIOModule.h"
#include "io/tables/Tables.h"
#include "ozone/Ozone.h"
#include "ozone/OzoneMenus.h"
#include "ozone/OzoneModule.h"
#include "platform/Clock.h"
#include "remote/CommandTable.h"
#include "remote/NameResolvers.h"
#include "remote/TokenCodes.h"
#include "remote/VTRProtocol.h"
#include "remote/families/ConfigDescription.h"
#include "remote/families/Families.h"
#include "remote/ports/Ports.h"
#include "settings/Settings.h"
#include "settings/VariableIds.h"
#include "settings/VariableTypes.h"
#include "status/Monitors.h"
#include "status/StatusFlag.h"
#include "status/StatusModule.h"
#include "status/StatusOutputs.h"
#include "storage/FactoryConfig.h"
#include "storage/StorageModule.h"
#include "storage/StorageNotices.h"

#include <cmath>
#include <cstdio>

namespace host {

namespace {
void LabelMessageKeys();
void SetInstrumentClock(const framework::DateTime& when);
bool MaintenanceActive();
void SetSoftwareMaintenance(bool on);
} // namespace

namespace {

bool I2CDisplay(const framework::StartupOptions& o) {
    return o.displayDevice == 3 || o.displayDevice == 5;
}

} // namespace

// Display types 3 and 5 show the front panel on the I2C display board;
// its window exists from the start, the board once the bus does.
Assembly::Assembly(const HostOptions& host)
    : host_(host), owners_(std::make_unique<ModuleOwners>()) {
    if (I2CDisplay(framework::boot::Options())) {
        lateBus_ = std::make_unique<frontpanel::LateI2CDisplayBus>();
        window_ = std::make_unique<frontpanel::EI2C_HW_DisplayWindow>(*lateBus_);
    } else {
        window_ = std::make_unique<frontpanel::EANSIDisplayWindow>(2, 40, 10);
    }
    WireDevices();
    WireRegistries();
    plan_.console = [this](const framework::EString& text) {
        if (console_) console_->WriteText(text);
    };
    plan_.strobeWatchdog = [] {
        if (io::EPC_Device* b = io::board::Board()) b->WatchdogTick();
    };
    WireStorage();
    WireSettings();
    WireStatusAndMessages();
    WireIO();
    WireRemote();
    WirePlant();
    WireGas();
    WireFlow();
    WireOzone();
    WireFrontPanel();
    WireStatusHooks();
    WireActions();
    WireSequenceAndPortMenus();
    WireMainScreen();
    WireDiagnostics();
    WireModuleTests();
    WireFrontPanelUI();
    WireDisplayIntensity();
}

Assembly::~Assembly() = default;

void Assembly::PostKey(uint16_t code) {
    if (frontpanel::keyboard::KeyboardDriver* kb = frontpanel::keyboard::Driver())
        kb->keyPressed(code & 0x0FFF);
}

// The board first (its "pcsm" guards every host file), then the front
// panel's display/keyboard device and the console channel on it.
void Assembly::CreateDevices() {
    const framework::StartupOptions& o = framework::boot::Options();
    uint32_t flags = 1;
    if (o.cpuType == 1) {
        flags = (o.displayDevice == 0 ? 0x1u : 0u) | (o.watchdogEnabled ? 0x100u : 0u);
    }
    io::EPC_Device* b = io::board::CreateBoardDevice(owners_->board, o.cpuType, flags, 100.0f);
    io::PCF8584_Device& bus = io::i2c::CreateBus(owners_->i2cBus, b, o);
    if (lateBus_) {
        i2cBoard_ = std::make_unique<frontpanel::EI2C_HW_DispKeybDevice>(
            &bus, static_cast<uint8_t>(o.displayAddress), b);
        lateBus_->Set(i2cBoard_.get());
        auto* window = static_cast<frontpanel::EI2C_HW_DisplayWindow*>(window_.get());
        window->Start();
        i2cBoard_->StartKeypad([](int key) {
            if (frontpanel::keyboard::KeyboardDriver* kb = frontpanel::keyboard::Driver())
                kb->keyPressed(key);
        });
        i2cSerial_ = std::make_unique<frontpanel::EI2C_HW_DispKeybSerialDevice>(window);
        console_ = std::make_unique<io::SerialChannel>("CONSOLE", 38179, i2cSerial_.get());
        return;
    }
    display_ = std::make_unique<io::EPC_DispKeybSerialDevice>(b, "EPC_DispKeyb");
    display_->AttachWindow(window_.get());
    console_ = std::make_unique<io::SerialChannel>("CONSOLE", 38179, display_.get());
}

// The command table and the name resolvers live as long as the assembly:
// every module registers its forms from its own record and removes them in
// its shutdown, which also runs for a record a cut-short boot never made.
void Assembly::WireRegistries() {
    owners_->commands.Create();
    owners_->resolvers.Create();
}

void Assembly::WireStorage() {
    // What storage did to keep damaged or unwritable files safe, on
    // standard error.
    storage::SetNoticeSink([](const std::string& text) {
        std::fprintf(stderr, "%s\n", text.c_str());
        std::fflush(stderr);
    });
    plan_.Add({.name = "storage",
               .step = framework::BootStep::Storage,
               .create =
                   [this] {
                       io::tables::RegisterTableClasses();
                       const framework::StartupOptions& o = framework::boot::Options();
                       storage::StorageOptions so;
                       so.configFileName = o.configFile;
                       so.resourceFileName = o.resourceFile;
                       so.dataSize = o.dataSize;
                       storage::InitStorage(owners_->storage, so, io::board::Board()->Lock());
                   },
               .shutdown = [this] { storage::ShutdownStorage(owners_->storage); }});
    plan_.Add({.name = "resources", .step = framework::BootStep::RemoveResources, .create = [] {
                   storage::RemoveResourceDevice();
               }});
}

namespace {

// CLOCK_ADJ reaches the board at boot and whenever it changes.
void ApplyClockAdjust() {
    settings::SetupVariableList* vars = settings::Variables();
    io::EPC_Device* b = io::board::Board();
    if (!vars || !b) return;
    if (auto* v = vars->Find<settings::FloatVariable>(settings::varid::kClockAdj))
        b->ClockAdjustment(v->Value());
}

} // namespace

void Assembly::WireSettings() {
    // Settings still waiting for their delayed save are written before the
    // volumes close.
    plan_.Add({.name = "settings",
               .step = framework::BootStep::SetupVariables,
               .create =
                   [this] {
                       settings::InitSetupVariables(owners_->variables,
                                                    storage::FileSystemInstance());
                   },
               .shutdown =
                   [this] {
                       if (settings::SetupVariableList* vars = settings::Variables())
                           if (vars->SavePending()) vars->SaveValues();
                       owners_->variables.Reset();
                   }});
    // D SAVE writes the settings still waiting for their delayed save.
    storage::SetPendingSaveHook([] {
        if (settings::SetupVariableList* vars = settings::Variables())
            if (vars->SavePending()) vars->SaveValues();
    });
    plan_.Add({.name = "clock adjustment", .step = framework::BootStep::ClockAdjust, .create = [] {
                   ApplyClockAdjust();
                   if (settings::SetupVariableList* vars = settings::Variables())
                       vars->AttachHandler(settings::varid::kClockAdj, &ApplyClockAdjust);
               }});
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
void Assembly::WireStatusAndMessages() {
    plan_.Add({.name = "text strings",
               .step = framework::BootStep::TextStrings,
               .create =
                   [this] {
                       frontpanel::messages::InitTextStrings(owners_->texts,
                                                             storage::FileSystemInstance());
                   },
               .shutdown = [this] { frontpanel::messages::ShutdownTextStrings(owners_->texts); }});
    plan_.Add({.name = "status flag list",
               .step = framework::BootStep::StatusFlagList,
               .create = [this] { status::InitStatusFlags(owners_->status); }});
    plan_.Add({.name = "status flags", .step = framework::BootStep::StatusFlags, .create = [] {
                   status::CreateStatusFlags();
               }});
    // The flags and the monitors go together, before the ports and the I/O
    // whose state the monitors read.
    plan_.Add({.name = "status monitors",
               .step = framework::BootStep::Monitors,
               .create = [] { status::InitMonitors(); },
               .start = [] { status::StartStatus(); },
               .shutdown = [this] { status::ShutdownStatus(owners_->status); }});
    // The message display starts last of all (its step is the last with a
    // start) and goes first, before the modules whose values it shows.
    plan_.Add(
        {.name = "display messages",
         .step = framework::BootStep::DisplayMessages,
         .create =
             [this] {
                 frontpanel::messages::InitDisplayMessages(
                     owners_->messages, storage::FileSystemInstance(), console_.get());
                 LabelMessageKeys();
             },
         .start = [] { frontpanel::messages::StartDisplayMessages(); },
         .shutdown = [this] { frontpanel::messages::ShutdownDisplayMessages(owners_->messages); }});
    plan_.raiseStartupMessages = [] { frontpanel::messages::RaiseStartupMessages(); };
    // The port lines come last, so a client that waits for them finds the
    // instrument booted, its start-up messages raised.
    plan_.showFirstMessage = [] {
        frontpanel::messages::ShowFirstMessage();
        ReportPorts();
    };
}

void Assembly::WireIO() {
    plan_.Add({.name = "I/O map",
               .step = framework::BootStep::IOMap,
               .create =
                   [this] {
                       io::map::BuildOptions options;
                       options.fs = storage::FileSystemInstance();
                       options.board = io::board::Board();
                       io::map::BuildIO(owners_->io, options);
                   },
               .shutdown = [this] { io::map::ShutdownIO(owners_->io); }});
    // Step 31, the factory options, is wired with the gas sources (WireGas).
    plan_.Add({.name = "I/O start", .step = framework::BootStep::StartIO, .create = [] {
                   io::map::StartIO();
               }});
}

// The remote command interface: its vocabulary and command families come
// before the ports that run it; the configuration description is built
// once every module it describes exists.

void Assembly::WireRemote() {
    plan_.Add({.name = "ports",
               .step = framework::BootStep::Ports,
               .create =
                   [this] {
                       remote::ports::PortOptions o;
                       o.bindAddress = host_.bindAddress;
                       o.tcp1Port = host_.tcp1Port;
                       o.tcp2Port = host_.tcp2Port;
                       o.com1 = host_.com1;
                       o.com2 = host_.com2;
                       o.linkDir = ".";
                       o.board = io::board::Board();
                       o.fs = storage::FileSystemInstance();
                       o.refreshMessages = [] {
                           if (auto* m = frontpanel::messages::MessageManager()) m->Refresh();
                       };
                       remote::ports::SetupPorts(owners_->ports, o); // loads the vocabulary as well
                       if (io::sim::SimulatedIOModule* m = io::sim::Module())
                           m->SetConsole(&remote::ports::ConsoleChannel());
                       remote::FamilyContext families;
                       families.setClock = &SetInstrumentClock;
                       families.signalBrowserRunning = [] {
                           diagnostics::DiagnosticTestList* t = diagnostics::Tests();
                           return t && t->SignalBrowserRunning();
                       };
                       remote::RegisterCommandFamilies(families);
                       frontpanel::messages::RegisterMessageCommands();
                       frontpanel::PanelMirrorContext mirror;
                       mirror.display = window_.get();
                       frontpanel::RegisterPanelMirror(mirror);
                   },
               .shutdown = [this] { remote::ports::ShutdownPorts(owners_->ports); }});
    // The port tasks block in reads: their devices close before the kernel
    // stops, first of all.
    plan_.Add({.name = "port start",
               .step = framework::BootStep::StartPorts,
               .create = [] { remote::ports::StartPorts(); },
               .beforeStop = [] { remote::ports::StopPorts(); }});
    plan_.Add(
        {.name = "configuration description",
         .step = framework::BootStep::ConfigDescription,
         .create =
             [this] {
                 remote::InitConfigDescription(owners_->configDescription,
                                               storage::FileSystemInstance());
             },
         .shutdown = [this] { remote::ShutdownConfigDescription(owners_->configDescription); }});
}

// The sequence menus once the sequence list exists and the communication
// menus once the ports exist, each after what its step already does.
void Assembly::WireSequenceAndPortMenus() {
    plan_.Add({.name = "sequence menus",
               .step = framework::BootStep::ActionsAndSequences,
               .create = [] { actions::AttachSequenceMenus(); }});
    plan_.Add({.name = "port menus", .step = framework::BootStep::Ports, .create = [] {
                   frontpanel::AttachPortMenus();
               }});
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
    io::map::ApplyIOConfiguration();
    gas::ApplyFactoryOptions(FactoryOptions());
    ozone::ApplyOptions();
    if (diagnostics::DiagnosticTestList* tests = diagnostics::Tests())
        diagnostics::ApplyPhotometerOption(*tests, FactoryOptions());
}

// The status outputs are bank 0 of their digital outputs; the states
// decided before the map existed are written once it does.
void InstallOutputWriter() {
    status::SetOutputWriter([](status::Output, const char* name, bool on) {
        io::map::IOMap* map = io::map::Map();
        if (io::DigOutChannel* out = map ? map->Find<io::DigOutChannel>(name) : nullptr)
            out->SetNormal(on);
    });
    for (int i = 0; i < status::kOutputCount; ++i) {
        const auto output = static_cast<status::Output>(i);
        status::WriteOutput(output, status::OutputState(output));
    }
}

// The engineering value of "BOX_TEMP", degrees C; false without the input.
bool ReadBoxTemperature(float& degrees) {
    io::map::IOMap* map = io::map::Map();
    auto* in = map ? map->Find<io::AnalogInputChannel>("BOX_TEMP") : nullptr;
    if (!in) return false;
    degrees = in->engineeringValue(io::Force::No);
    return degrees == degrees; // not NaN
}

// Warnings are echoed on COM1 (or COM2 when it is the main port) while its
// QUIET MODE is clear; the port calls the message refresh when its mode
// changes.
void InstallWarningEcho() {
    using remote::ports::PortId;
    const PortId port = remote::ports::Channel(PortId::Com1) ? PortId::Com1 : PortId::Com2;
    io::SerialChannel* channel = remote::ports::Channel(port);
    if (!channel) return;
    frontpanel::messages::SetWarningEcho(channel, [port] {
        auto* p = dynamic_cast<remote::VTRProtocol*>(remote::ports::Protocol(port));
        return p && !p->IsQuiet();
    });
}

// The message manager's keys go through the keyboard driver, routed to
// its own exchange.
void LabelMessageKeys() {
    frontpanel::messages::AppMessageDisplayManager* mm = frontpanel::messages::MessageManager();
    if (!mm) return;
    mm->SetKeyLabeler(
        [](int key, const framework::EString* label, framework::AMXMesgExchange* route) {
            frontpanel::keyboard::KeyboardDriver* kb = frontpanel::keyboard::Driver();
            if (!kb) return;
            label ? kb->setLabel(key, *label, route) : kb->clearLabel(key);
        });
}

void CreateBeeper(framework::ModuleOwner<frontpanel::edit::Beeper>& owner) {
    auto* out =
        io::map::Map() ? io::map::Map()->Find<io::DigOutChannel>("AUDIBLE_BEEPER") : nullptr;
    auto beeper = std::make_unique<frontpanel::edit::Beeper>(frontpanel::edit::Beeper::Outputs{});
    beeper->CreateTask([out](bool on) {
        if (out) out->setState(on, 0, false);
    });
    owner.Install(std::move(beeper));
}

void PrintConfiguration() {
    const framework::NamedObjectList* list = remote::ConfigDescription();
    if (!list) return;
    for (const framework::NamedObject* line : list->Members<framework::NamedObject>()) {
        framework::EString text = line->Describe(framework::fmtflags::kForcePrimary);
        remote::ports::ConsoleChannel().WriteText(text.AppendLine());
    }
}

// After the message manager, which labels keys.
void ShutdownKeyboard(ModuleOwners& owners) {
    owners.panelServices.Reset();
    frontpanel::keyboard::ShutdownKeyboard(owners.keyboard);
}

} // namespace

// The gas units and names (step 6) with their listing commands, the gas
// sources and the permeation oven (step 18), the test values once the
// message display exists, the factory options at step 31 and on every change
// of FACTORY_OPT, the oven's task in the start phase, and the regulator
// pressure for the status monitor.
void Assembly::WireGas() {
    plan_.Add({.name = "gases", .step = framework::BootStep::Gases, .create = [this] {
                   gas::InitGases(owners_->gases, storage::FileSystemInstance());
                   gas::RegisterGasCommands();
               }});
    // The gas list goes with its sources: its commands leave the command
    // table before the ports release it.
    plan_.Add({.name = "gas sources",
               .step = framework::BootStep::GasSources,
               .create =
                   [this] {
                       gas::SourceOptions o;
                       o.fs = storage::FileSystemInstance();
                       o.map = io::map::Map();
                       gas::InitGasSources(owners_->gasSources, o);
                       gas::AttachGasMenus({[] {
                                                actions::ActionModule* m = actions::Module();
                                                return m && m->FlowActive();
                                            },
                                            &FactoryOptions});
                       status::UpdateMonitorHooks([](status::MonitorHooks& hooks) {
                           hooks.regulatorPressure = [](float& psig) {
                               return gas::RegulatorPressure(psig);
                           };
                       });
                   },
               .start = [] { gas::StartGasSources(); },
               .shutdown =
                   [this] {
                       status::UpdateMonitorHooks(
                           [](status::MonitorHooks& hooks) { hooks.regulatorPressure = nullptr; });
                       gas::ShutdownGasSources(owners_->gasSources);
                       gas::UnregisterGasCommands();
                       gas::ShutdownGases(owners_->gases);
                   }});
    plan_.Add(
        {.name = "factory options", .step = framework::BootStep::DisplayAndFactory, .create = [] {
             gas::AttachMessages();
             ApplyFactoryOptions();
             if (settings::SetupVariableList* vars = settings::Variables())
                 vars->AttachHandler(settings::varid::kFactoryOpt, &ApplyFactoryOptions);
         }});
}

// The action model and the sequences, started after the modules whose
// tasks they drive; shut down before the modules they reach.
void Assembly::WireActions() {
    warningHooks_.standbyIfFlowing = [] { actions::StandbyIfFlowing(); };
    plan_.Add({.name = "actions",
               .step = framework::BootStep::ActionsAndSequences,
               .create =
                   [this] {
                       actions::ActionsOptions o;
                       o.fs = storage::FileSystemInstance();
                       o.instrumentPlant = true;
                       actions::InitActions(owners_->actions, o);
                       actions::AttachGenerateKey();
                   },
               .start = [] { actions::StartActions(); },
               .shutdown = [this] { actions::ShutdownActions(owners_->actions); }});
}

// The front panel's remembered actions and their record, made at the end
// of the actions' step (before the diagnostics), deleted after the run.
void Assembly::WireMainScreen() {
    plan_.Add({.name = "remembered actions",
               .step = framework::BootStep::ActionsAndSequences,
               .create =
                   [this] {
                       actions::InitRememberedActions(owners_->remembered,
                                                      storage::FileSystemInstance());
                   },
               .shutdown = [this] { owners_->remembered.Reset(); }});
}

namespace {

// A remote start on its way to the front panel's task: the test and the
// port that asked for it (the protocols live as long as the run).
struct QueuedStart {
    diagnostics::DiagnosticTest* test;
    remote::VTRProtocol* protocol;
};

constexpr int kConfirmYes = 100;
constexpr int kWatchdogResetMs = 2000;

// The maintenance flags live with the front panel's supervision.
bool MaintenanceActive() {
    return frontpanel::MaintenanceActive();
}

void SetSoftwareMaintenance(bool on) {
    frontpanel::SetSoftwareMaintenance(on);
}

bool PostRemoteStart(diagnostics::DiagnosticTest& test, remote::VTRProtocol& protocol) {
    frontpanel::keyboard::KeyboardDriver* kb = frontpanel::keyboard::Driver();
    if (!kb) return false;
    auto* start = new QueuedStart{&test, &protocol};
    if (kb->PostMessage(frontpanel::keyboard::kDiagnosticStart, start)) return true;
    delete start; // the queue is full: the start is refused, not lost later
    return false;
}

// D EXIT: the EXIT key of the signal browser, else the abort of the
// running remote test.
void RemoteExit() {
    frontpanel::keyboard::KeyboardDriver* kb = frontpanel::keyboard::Driver();
    diagnostics::DiagnosticTestList* tests = diagnostics::Tests();
    if (!kb || !tests) return;
    if (tests->SignalBrowserRunning())
        kb->keyPressed(7);
    else
        kb->PostMessage(frontpanel::keyboard::kDiagnosticAbort);
}

// On the front panel's task; the abort ends every wait of the test.
void RunQueuedStart(void* context) {
    std::unique_ptr<QueuedStart> start(static_cast<QueuedStart*>(context));
    diagnostics::DiagnosticTestList* tests = diagnostics::Tests();
    frontpanel::keyboard::KeyboardDriver* kb = frontpanel::keyboard::Driver();
    if (!start || !tests || !kb) return;
    frontpanel::keyboard::KeyboardDriver::Activity activity(*kb,
                                                            frontpanel::keyboard::kDiagnosticAbort);
    remote::VTRProtocol* protocol = start->protocol;
    tests->RunRemote(*start->test, [protocol](const framework::EString& text) {
        if (protocol) protocol->Reply('D', text);
    });
}

void StandbyAndWait() {
    if (actions::ActionModule* m = actions::Module())
        m->Submit(new actions::StandbyAction(1), true);
}

void SetValve(const char* name, bool on) {
    io::map::IOMap* map = io::map::Map();
    if (io::DigOutChannel* valve = map ? map->Find<io::DigOutChannel>(name) : nullptr)
        valve->setState(on, 0, false);
}

diagnostics::LeakCheck::Plant LeakPlant() {
    diagnostics::LeakCheck::Plant plant;
    plant.setValve = &SetValve;
    plant.diluent = [](bool fullScale) {
        flow::MFControllerList* list = flow::Controllers();
        if (!list) return;
        fullScale ? list->FullScale(flow::group::kDiluent) : list->Off(flow::group::kDiluent);
    };
    plant.pressure = [] {
        flow::MFControllerList* list = flow::Controllers();
        return list ? list->Pressure(flow::group::kDiluent) : NAN;
    };
    return plant;
}

void BoardReset() {
    if (io::EPC_Device* b = io::board::Board()) b->Reset(10);
}

// The prompt starts at 0: it never shows a valid code.
bool EnterAccessCode(int& code) {
    frontpanel::keyboard::KeyboardDriver* kb = frontpanel::keyboard::Driver();
    float value = 0.0f;
    if (!kb || !frontpanel::edit::editNumber(*kb, value, 0.0f, 999.0f,
                                             framework::LookupText(ids::text::kEnterPassword, 0),
                                             framework::EString(), 0))
        return false;
    code = static_cast<int>(value + 0.5f);
    return true;
}

int CodeSetting(uint16_t id) {
    settings::SetupVariableList* vars = settings::Variables();
    auto* v = vars ? vars->Find<settings::IntegerVariable>(id) : nullptr;
    return v ? v->Value() : -1; // a missing code opens nothing
}

diagnostics::AccessCodes AccessCodesOfSettings() {
    using namespace settings::varid;
    return {CodeSetting(kUserCode1), CodeSetting(kUserCode2), CodeSetting(kFactoryCode),
            CodeSetting(kServiceCode)};
}

diagnostics::DiagnosticServices DiagnosticServices() {
    diagnostics::DiagnosticServices s;
    s.standby = &StandbyAndWait;
    s.clearKeys = [] {
        if (frontpanel::keyboard::KeyboardDriver* kb = frontpanel::keyboard::Driver())
            kb->clearAllLabels();
    };
    s.setTestMode = [](uint16_t textId) {
        if (auto* modes = frontpanel::messages::ModeManager())
            modes->SetModeText(textId, frontpanel::messages::modeid::kDiagTest, false);
    };
    s.clearTestMode = [] {
        if (auto* modes = frontpanel::messages::ModeManager())
            modes->ClearMode(frontpanel::messages::modeid::kDiagTest);
    };
    s.suspendDisplays = [] { frontpanel::messages::SuspendDisplays(); };
    s.resumeDisplays = [] { frontpanel::messages::ResumeDisplays(); };
    s.showResult = [](const framework::EString& text) {
        if (framework::panel::Services* p = framework::panel::Get())
            p->ShowPrompt(text, frontpanel::edit::prompt::kPause2s);
    };
    s.waitKey = [](int ms) {
        framework::panel::Services* p = framework::panel::Get();
        return p ? p->WaitKey(ms) : framework::panel::kEnded;
    };
    s.showLine = [](const framework::EString& text) {
        if (framework::panel::Services* p = framework::panel::Get()) p->ShowLine(text);
    };
    s.takeIO = [] {
        io::map::IOMap* map = io::map::Map();
        return map && map->CalibrationLock().AcquireWait(1000) == 0;
    };
    s.giveIO = [] {
        if (io::map::IOMap* map = io::map::Map()) map->CalibrationLock().Release();
    };
    s.browseSignals = [] {
        if (io::map::IOMap* map = io::map::Map()) map->GetSignals().Edit(nullptr, 0xC238);
    };
    s.releaseOverrides = [] {
        if (io::map::IOMap* map = io::map::Map()) map->GetSignals().releaseOverrides();
    };
    s.leakPlant = LeakPlant();
    s.nowMs = [] { return platform::MonotonicMs(); };
    s.confirmReboot = [] {
        framework::panel::Services* p = framework::panel::Get();
        return p &&
               p->Confirm(framework::LookupText(ids::text::kRebootPrompt, 0), false) == kConfirmYes;
    };
    s.restart = &BoardReset;
    // Without an armed watchdog on this board the reset it would cause is
    // made by hand once its time has passed.
    s.stopWatchdogStrobe = [] {
        framework::boot::SetWatchdogStrobing(false);
        framework::kernel::Sleep(kWatchdogResetMs);
        BoardReset();
    };
    s.sleep = [](int ms) { framework::kernel::Sleep(static_cast<uint32_t>(ms)); };
    s.enterCode = &EnterAccessCode;
    s.codes = &AccessCodesOfSettings;
    s.showInvalidCode = [] {
        if (frontpanel::keyboard::KeyboardDriver* kb = frontpanel::keyboard::Driver())
            frontpanel::edit::showPromptText(*kb, ids::text::kInvalidPassword,
                                             frontpanel::edit::prompt::kClearKeys |
                                                 frontpanel::edit::prompt::kPause2s);
    };
    s.diagMode = [](bool on) {
        auto* modes = frontpanel::messages::ModeManager();
        if (!modes) return;
        on ? modes->SetModeText(ids::text::kDiagMode, frontpanel::messages::modeid::kDiag, false)
           : modes->ClearMode(frontpanel::messages::modeid::kDiag);
    };
    s.mainReply = [](const framework::EString& text) {
        if (auto* p = dynamic_cast<remote::VTRProtocol*>(remote::ports::MainProtocol()))
            p->Reply('D', text);
    };
    return s;
}

// D RESET as the families registered it; refused in maintenance.
remote::CommandHandler& PlainReset() {
    static remote::CommandHandler reset;
    return reset;
}

void RegisterMaintenanceForms() {
    remote::CommandTable& commands = remote::Commands();
    PlainReset() = commands.FindSubcommand(remote::tok::kD, ids::kw::kReset);
    commands.RegisterSubcommand(remote::tok::kD, ids::kw::kReset, [](remote::VTRProtocol& p) {
        if (!MaintenanceActive() && PlainReset()) PlainReset()(p);
    });
    // V MAINT ON or OFF: the software maintenance flag; no reply.
    commands.RegisterSubcommand(remote::tok::kV, ids::kw::kMaint, [](remote::VTRProtocol& p) {
        const int code = p.Tokens().Next();
        if (code != ids::kw::kOn && code != ids::kw::kOff) return;
        if (p.Tokens().Next() == remote::tok::kEndOfLine)
            SetSoftwareMaintenance(code == ids::kw::kOn);
    });
}

void UnregisterMaintenanceForms() {
    remote::CommandTable& commands = remote::Commands();
    commands.UnregisterSubcommand(remote::tok::kV, ids::kw::kMaint);
    if (PlainReset()) commands.RegisterSubcommand(remote::tok::kD, ids::kw::kReset, PlainReset());
    PlainReset() = nullptr;
}

void InitDiagnosticTests(framework::ModuleOwner<diagnostics::DiagnosticTestList>& owner) {
    diagnostics::DiagnosticTestList& tests =
        diagnostics::InitDiagnostics(owner, DiagnosticServices());
    status::WriteOutput(status::Output::DiagMode, false);
    remote::Resolvers().Register(
        remote::NameKind::DiagnosticTest,
        [](const framework::EString& word, framework::NamedObject*& object) {
            diagnostics::DiagnosticTestList* t = diagnostics::Tests();
            object = t ? t->Find(word) : nullptr;
            return object ? remote::tok::kDiagnosticTest : 0;
        });
    diagnostics::RemoteForms forms;
    forms.listNames = [&tests](remote::VTRProtocol& protocol) {
        tests.listNames(protocol.Channel());
    };
    forms.post = &PostRemoteStart;
    forms.exit = &RemoteExit;
    forms.refused = &MaintenanceActive;
    diagnostics::RegisterDiagnosticCommands(remote::Commands(), forms);
    RegisterMaintenanceForms();
    frontpanel::keyboard::AttachAction(frontpanel::keyboard::menuid::kItemSecondarySetupDiag,
                                       [](frontpanel::keyboard::EActionMenuItem&) {
                                           if (diagnostics::DiagnosticTestList* t =
                                                   diagnostics::Tests())
                                               t->EnterFromPanel();
                                       });
    frontpanel::ModifyFrontPanelHooks([](frontpanel::FrontPanelHooks& hooks) {
        hooks.runQueuedTest = &RunQueuedStart;
        // SETUP's password: a user code.
        hooks.userCode = [](int code) {
            const diagnostics::AccessCodes c = AccessCodesOfSettings();
            return code >= 0 && (code == c.user1 || code == c.user2);
        };
    });
}

void ShutdownDiagnosticTests(framework::ModuleOwner<diagnostics::DiagnosticTestList>& owner) {
    UnregisterMaintenanceForms();
    diagnostics::UnregisterDiagnosticCommands(remote::Commands());
    remote::Resolvers().Unregister(remote::NameKind::DiagnosticTest);
    diagnostics::ShutdownDiagnostics(owner);
}

} // namespace

// The analog configuration over the map's channels (its records at steps 29
// and 30, the A/D range with the I/O configuration), the status monitor's
// calibration checks, the output calibration waiting while gas flows.
void Assembly::WireDiagnostics() {
    // The configuration goes just before the map whose channels it holds.
    plan_.Add({.name = "analog configuration",
               .step = framework::BootStep::IOMap,
               .create =
                   [this] {
                       if (io::map::IOMap* map = io::map::Map())
                           io::analog::CreateAnalogConfig(owners_->analog, *map,
                                                          storage::FileSystemInstance());
                   },
               .shutdown = [this] { io::analog::DestroyAnalogConfig(owners_->analog); }});
    plan_.Add({.name = "analog outputs", .step = framework::BootStep::AnalogOutputs, .create = [] {
                   io::analog::LoadOutputConfiguration();
               }});
    plan_.Add({.name = "analog inputs", .step = framework::BootStep::AnalogInputs, .create = [] {
                   io::analog::LoadInputConfiguration();
               }});
    plan_.Add({.name = "diagnostics",
               .step = framework::BootStep::Diagnostics,
               .create =
                   [this] {
                       InitDiagnosticTests(owners_->diagnostics);
                       diagnostics::AttachServiceMenus(); // memory, analog I/O and output menus
                   },
               .start =
                   [] {
                       status::UpdateMonitorHooks([](status::MonitorHooks& hooks) {
                           hooks.inputsCalibrated = &io::analog::InputsCalibrated;
                           hooks.outputsCalibrated = &io::analog::OutputsCalibrated;
                           hooks.calibrateInputs = &io::analog::CalibrateInputs;
                           hooks.calibrateOutputs = &io::analog::CalibrateOutputs;
                           hooks.outputsBusy = [] {
                               actions::ActionModule* m = actions::Module();
                               return m && m->FlowActive();
                           };
                       });
                   },
               .shutdown =
                   [this] {
                       status::UpdateMonitorHooks([](status::MonitorHooks& hooks) {
                           hooks.inputsCalibrated = hooks.outputsCalibrated = nullptr;
                           hooks.calibrateInputs = hooks.calibrateOutputs = hooks.outputsBusy =
                               nullptr;
                       });
                       diagnostics::DetachServiceMenus();
                       ShutdownDiagnosticTests(owners_->diagnostics);
                   }});
}

// The hooks through which status and messages reach the I/O and the ports,
// installed first in the start phase (no record before the status flags
// starts anything), once every module exists.
void Assembly::WireStatusHooks() {
    plan_.Add({.name = "status hooks", .step = framework::BootStep::StatusFlagList, .start = [] {
                   InstallOutputWriter();
                   status::UpdateMonitorHooks([](status::MonitorHooks& hooks) {
                       hooks.boxTemperature = &ReadBoxTemperature;
                   });
                   frontpanel::messages::SetBoxTemperatureReader([] {
                       float degrees = NAN;
                       return ReadBoxTemperature(degrees) ? degrees : NAN;
                   });
                   InstallWarningEcho();
               }});
}

// The keyboard driver and menus, the beeper, the setup actions and the
// main screen's key loop that "Main" runs after the boot.
void Assembly::WireFrontPanel() {
    plan_.Add(
        {.name = "keyboard",
         .step = framework::BootStep::KeyboardDriver,
         .create =
             [this] {
                 frontpanel::keyboard::KeyboardDriver& kb =
                     frontpanel::keyboard::InitKeyboardDriver(owners_->keyboard, console_.get());
                 owners_->panelServices.Install(std::make_unique<frontpanel::edit::PanelServices>(
                     kb, &remote::ports::ConsoleChannel()));
             },
         .shutdown = [this] { ShutdownKeyboard(*owners_); }});
    plan_.Add({.name = "keyboard menus", .step = framework::BootStep::KeyboardMenus, .create = [] {
                   frontpanel::keyboard::InitKeyboardMenus(storage::FileSystemInstance());
               }});
    // The beeper goes before the I/O map, whose output it drives.
    plan_.Add({.name = "beeper",
               .step = framework::BootStep::Beeper,
               .create = [this] { CreateBeeper(owners_->beeper); },
               .start =
                   [] {
                       if (frontpanel::edit::Beeper* b = frontpanel::edit::TheBeeper()) b->Start();
                   },
               .shutdown = [this] { owners_->beeper.Reset(); }});
    plan_.Add({.name = "menu handlers",
               .step = framework::BootStep::MenuHandlers,
               .create =
                   [] {
                       frontpanel::InitMenuHandlers();
                       frontpanel::ModifyFrontPanelHooks([](frontpanel::FrontPanelHooks& hooks) {
                           hooks.printConfiguration = &PrintConfiguration;
                           // STBY: a standby from the front panel (origin 1) while gas flows.
                           hooks.standby = [] {
                               if (actions::ActionModule* m = actions::Module())
                                   m->StandbyIfFlowing(1);
                           };
                       });
                   },
               .shutdown = [] { frontpanel::SetFrontPanelHooks({}); }});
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
    const gas::GasSource* s = list->Find(kCodes[source]);
    if (!s) return std::nullopt;
    const gas::EGasConc conc = s->Conc();
    plant::Declared d;
    for (int i = 0; i < conc.Count(); ++i) {
        const gas::GasConcEntry& e = conc.At(i);
        const gas::EGasDesc* desc = gas::FindGas(e.gas);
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
void Assembly::WirePlant() {
    if (!host_.plant) return;
    plant_ = std::make_unique<plant::Plant>(host_.plantFile, &DeclaredSource);
    plan_.Add({.name = "plant", .step = framework::BootStep::IOMap, .create = [this] {
                   if (io::sim::SimulatedIOModule* m = io::sim::Module()) plant_->Attach(*m);
               }});
    plan_.Add({.name = "plant start",
               .step = framework::BootStep::StartIO,
               .create = [this] { plant_->Start(); },
               .beforeStop = [this] { plant_->Detach(); }});
}

namespace {

// The bench calibration's ozone from the front panel: a generation at the
// default flow; with an external source the generator stays idle.
void SubmitBenchOzone(float targetPpb, bool generate) {
    actions::ActionModule* m = actions::Module();
    if (!m) return;
    const gas::EGasDesc* o3 = gas::FindGas(gas::code::kO3);
    actions::GasEntry target;
    target.fraction = o3 ? o3->FromUnit(targetPpb, gas::unit::kPPB) : targetPpb * 1e-9f;
    target.unit = gas::unit::kPPB;
    target.gas = gas::code::kO3;
    auto* a = new actions::GenAction(actions::origin::kLocal, target, -1.0f);
    a->SetOzoneOn(generate);
    m->Submit(a, false);
}

} // namespace

// The ozone generator (step 20) and the photometer (step 21), their tasks
// in the start phase; FACTORY_OPT reaches them with the gas sources.
void Assembly::WireOzone() {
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
    plan_.Add({.name = "ozone generator",
               .step = framework::BootStep::OzoneGenerator,
               .create = [this, calibration] {
                   ozone::InitGenerator(owners_->ozone, storage::FileSystemInstance());
                   ozone::SetCalibrationActions(calibration);
               }});
    // Generator and photometer start and go together.
    plan_.Add({.name = "photometer",
               .step = framework::BootStep::Photometer,
               .create =
                   [this] {
                       ozone::InitPhotometer(owners_->ozone, storage::FileSystemInstance());
                       ozone::AttachOzoneMenus({&SubmitBenchOzone});
                   },
               .start =
                   [] {
                       ozone::StartGenerator();
                       ozone::StartPhotometer();
                   },
               .shutdown = [this] { ozone::ShutdownOzone(owners_->ozone); }});
}

// The mass flow controllers (step 19): their pressure supervision runs in
// the status monitor, their warnings clear their bits, and their test
// values join the message rotation once the messages exist.
void Assembly::WireFlow() {
    warningHooks_.clearControllerWarnings = [](status::Warning w) {
        flow::ClearControllerWarning(w);
    };
    // Before the I/O map goes: the controllers keep its channels.
    plan_.Add({.name = "flow controllers",
               .step = framework::BootStep::FlowControllers,
               .create =
                   [this] {
                       flow::FlowOptions o;
                       o.fs = storage::FileSystemInstance();
                       o.map = io::map::Map();
                       o.factoryOptions = FactoryOptions();
                       flow::InitFlowControllers(owners_->flow, o);
                       flow::AttachFlowMenus({&FactoryOptions});
                       status::UpdateMonitorHooks([](status::MonitorHooks& hooks) {
                           hooks.refreshControllerPressure = [] {
                               flow::CheckControllerPressures();
                           };
                       });
                       status::SetWarningHooks(warningHooks_);
                   },
               .shutdown =
                   [this] {
                       status::UpdateMonitorHooks([](status::MonitorHooks& hooks) {
                           hooks.refreshControllerPressure = nullptr;
                       });
                       flow::ShutdownFlowControllers(owners_->flow);
                   }});
    plan_.Add({.name = "flow messages", .step = framework::BootStep::DisplayMessages, .create = [] {
                   flow::BindFlowMessages();
               }});
}

int Assembly::Lamps(std::string* names, int* states, int max) {
    io::map::IOMap* map = io::map::Map();
    if (!map || max <= 0) return 0;
    io::BlinkerLamp lamps[8];
    const int n = map->Blinker().GetSnapshot(lamps, max < 8 ? max : 8);
    for (int i = 0; i < n; ++i) {
        names[i] = lamps[i].name;
        states[i] = lamps[i].state;
    }
    return n;
}

// The console and the board go last, after every module.
void Assembly::WireDevices() {
    plan_.createDevices = [this] { CreateDevices(); };
    plan_.destroyDevices = [this] {
        console_.reset();
        display_.reset();
        i2cSerial_.reset();
        if (lateBus_) lateBus_->Set(nullptr);
        i2cBoard_.reset();
        owners_->i2cBus.Reset();
        owners_->board.Reset();
    };
}

namespace {

// The instrument clock (TIME, DATE, V CURR_TIME, V CURR_DATE): the board
// moves the instrument's wall-clock offset, never the host's clock; the
// sequence timer then picks its next start anew.
void SetInstrumentClock(const framework::DateTime& when) {
    io::EPC_Device* b = io::board::Board();
    if (!when.IsValid() || !b) return;
    b->SetClock(when);
    if (actions::ActionModule* m = actions::Module())
        m->Sequences().ArmTimer(framework::DateTime::Now().Seconds());
}

// VARS: the access code's browse flags.
bool VariablesAccess(uint32_t& browseFlags) {
    diagnostics::DiagnosticTestList* tests = diagnostics::Tests();
    diagnostics::Access access;
    if (!tests || !tests->accessLevel(access)) return false;
    browseFlags = access.browseFlags;
    return true;
}

} // namespace

// The front panel's supervision: the display language at step 11, the task
// "FrontPanelUI" with its three flags at step 24 (the message manager sets
// the warnings-present flag once it exists), FACTORY_OPT offering the
// software maintenance mode, the clock setting and VARS' access code; the
// task starts after the diagnostics, before the message display.
void Assembly::WireFrontPanelUI() {
    plan_.Add({.name = "display language",
               .step = framework::BootStep::DisplayLanguage,
               .create = [] { frontpanel::ApplyDisplayLanguage(); }});
    plan_.Add({.name = "supervision",
               .step = framework::BootStep::FrontPanelUI,
               .create =
                   [this] {
                       frontpanel::InitSupervision(owners_->supervision);
                       frontpanel::ModifyFrontPanelHooks([](frontpanel::FrontPanelHooks& hooks) {
                           hooks.setClock = &SetInstrumentClock;
                           hooks.accessLevel = &VariablesAccess;
                       });
                   },
               .start = [] { frontpanel::StartSupervision(); },
               .shutdown = [this] { frontpanel::ShutdownSupervision(owners_->supervision); }});
    plan_.Add({.name = "warnings present flag",
               .step = framework::BootStep::DisplayMessages,
               .create =
                   [] {
                       frontpanel::PanelSupervisor* s = frontpanel::Supervision();
                       if (auto* mm = frontpanel::messages::MessageManager(); mm && s)
                           mm->SetWarningsPresentFlag(&s->WarningsPresentFlag());
                   },
               .shutdown =
                   [] {
                       if (auto* mm = frontpanel::messages::MessageManager())
                           mm->SetWarningsPresentFlag(nullptr);
                   }});
    plan_.Add({.name = "maintenance option",
               .step = framework::BootStep::DisplayAndFactory,
               .create = [] {
                   frontpanel::ApplyMaintenanceOption(FactoryOptions());
                   settings::SetupVariableList* vars = settings::Variables();
                   if (settings::SetupVariable* v =
                           vars ? vars->FindVariable(settings::varid::kFactoryOpt) : nullptr)
                       v->AddChangeHandler(
                           [] { frontpanel::ApplyMaintenanceOption(FactoryOptions()); });
               }});
}

// The I2C display's brightness follows DISP_INTENSITY from the boot on; the
// host's window has no brightness of its own.
void Assembly::WireDisplayIntensity() {
    plan_.Add(
        {.name = "display intensity",
         .step = framework::BootStep::DisplayAndFactory,
         .create = [this] {
             settings::SetupVariableList* vars = settings::Variables();
             auto* v = vars ? vars->Find<settings::EnumVariable>(settings::varid::kDispIntensity)
                            : nullptr;
             if (!i2cBoard_ || !v) return;
             auto apply = [this, v] {
                 if (i2cBoard_)
                     i2cBoard_->SetIntensity(frontpanel::EI2C_HW_DispKeybDevice::IntensityPercent(
                         v->SelectedName(framework::fmtflags::kForcePrimary)));
             };
             apply();
             v->AddChangeHandler(apply);
         }});
}

} // namespace host
