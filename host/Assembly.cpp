#include "host/Assembly.h"

#include "framework/AMXMesgExchange.h"
#include "frontpanel/display/EANSIDisplayWindow.h"
#include "io/board/Board.h"
#include "io/serial/DispKeybSerialDevice.h"
#include "io/serial/SerialChannel.h"
#include "settings/Settings.h"
#include "settings/VariableIds.h"
#include "settings/VariableTypes.h"
#include "storage/StorageModule.h"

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
    wireShutdown();
}

Assembly::~Assembly() = default;

void Assembly::PostKey(uint16_t code) { standardKeys_->SendValue(code); }

// The board first (its "pcsm" guards every host file), then the front
// panel's display/keyboard device and the console channel on it.
void Assembly::createDevices() {
    const StartupOptions& o = boot::Options();
    uint32_t flags = 1;
    if (o.cpuType == 1) {
        flags = (o.displayDevice == 0 ? 0x1u : 0u) | (o.watchdogEnabled ? 0x100u : 0u);
    }
    EPC_Device* b = board::CreateBoardDevice(o.cpuType, flags, 100.0f);
    // FIXME: the I2C interface and the I2C display devices (-d 3, -d 5).
    display_ = std::make_unique<EPC_DispKeybSerialDevice>(b, "EPC_DispKeyb");
    display_->AttachWindow(window_.get());
    console_ = std::make_unique<SerialChannel>("CONSOLE", 38179, display_.get());
}

void Assembly::wireStorage() {
    plan_.Set(BootStep::Storage, [] {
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
    if (auto* v = vars->Find<settings::FloatVariable>(settings::varid::kClockAdj)) b->ClockAdjustment(v->Value());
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

// After the kernel has stopped: settings still waiting for their delayed
// save are written, then the volumes are flushed and closed, and the
// console and the board go last.
void Assembly::wireShutdown() {
    plan_.shutdown.push_back([] {
        if (settings::SetupVariableList* vars = settings::Variables())
            if (vars->SavePending()) vars->SaveValues();
        settings::ShutdownSetupVariables();
    });
    plan_.shutdown.push_back([] { storage::ShutdownStorage(); });
    plan_.shutdown.push_back([this] {
        console_.reset();
        display_.reset();
        board::DestroyBoardDevice();
    });
}
