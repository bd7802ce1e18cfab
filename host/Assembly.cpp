#include "host/Assembly.h"

#include "framework/AMXMesgExchange.h"
#include "framework/Kernel.h"
#include "frontpanel/display/EANSIDisplayWindow.h"
#include "frontpanel/messages/MessageCommands.h"
#include "frontpanel/messages/MessageModule.h"
#include "frontpanel/mirror/PanelMirror.h"
#include "io/board/Board.h"
#include "io/channels/SignalBlinker.h"
#include "io/i2c/I2CBus.h"
#include "io/map/IOMap.h"
#include "io/serial/DispKeybSerialDevice.h"
#include "io/serial/SerialChannel.h"
#include "io/sim/SimulatedIO.h"
#include "io/tables/Tables.h"
#include "remote/families/ConfigDescription.h"
#include "remote/families/Families.h"
#include "remote/ports/Ports.h"
#include "settings/Settings.h"
#include "settings/VariableIds.h"
#include "settings/VariableTypes.h"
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
    plan_.Set(BootStep::DisplayAndFactory, [] { iomap::ApplyIOConfiguration(); });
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
