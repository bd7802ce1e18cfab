// The program's assembly: adds a lifecycle record (creation, start, stop,
// shutdown) of every module to the boot plan, which derives the order.
#pragma once

#include "framework/Boot.h"
#include "framework/Forward.h"
#include "frontpanel/Forward.h"
#include "host/HostOptions.h"
#include "io/Forward.h"
#include "io/plant/Forward.h"
#include "status/Warnings.h"

#include <memory>
#include <string>

namespace host {

struct ModuleOwners; // host/ModuleOwners.h

} // namespace host

namespace host {

class Assembly {
public:
    explicit Assembly(const HostOptions& host);
    ~Assembly();
    framework::BootPlan& Plan() { return plan_; }
    // The front panel's display/keyboard device and "CONSOLE" (after boot item 4);
    // the PC device is null with an I2C display.
    io::EPC_DispKeybSerialDevice* DisplayDevice() const { return display_.get(); }
    io::SerialChannel* Console() const { return console_.get(); }
    // The front panel's 2 x 50 display behind "CONSOLE" (headless too).
    frontpanel::EANSIDisplayWindow* Display() const { return window_.get(); }
    // The I2C display board (display types 3 and 5), else null.
    frontpanel::EI2C_HW_DispKeybDevice* DisplayBoard() const { return i2cBoard_.get(); }
    // A soft-key press (0x1000 | key) through the keyboard driver, to the
    // exchange of the activity that labelled the key.
    void PostKey(uint16_t code);
    // The signal blinker's lamps as the window shows them; returns the count.
    static int Lamps(std::string* names, int* states, int max);

private:
    void CreateDevices();
    void WireDevices();
    void WireRegistries();
    void WireStorage();
    void WireSettings();
    void WireStatusAndMessages();
    void WireIO();
    void WireRemote();
    void WireGas();
    void WireStatusHooks();
    void WireFrontPanel();
    void WirePlant();
    void WireFlow();
    void WireOzone();
    void WireActions();
    void WireSequenceAndPortMenus();
    void WireMainScreen();
    void WireDiagnostics();
    void WireModuleTests(); // host/ModuleTestWiring.cpp
    void WireFrontPanelUI();
    void WireDisplayIntensity();

    HostOptions host_;
    // Declared before the plan: the objects outlive every hook that reaches them.
    std::unique_ptr<ModuleOwners> owners_;
    framework::BootPlan plan_;
    // What the status flags' handlers ask of the modules above them; each
    // wiring fills its part and installs the whole record in its boot step.
    status::WarningHooks warningHooks_;
    std::unique_ptr<io::EPC_DispKeybSerialDevice> display_;
    std::unique_ptr<io::SerialChannel> console_;
    // The I2C display board (display types 3 and 5) and its serial device;
    // the display window forwards to the board through lateBus_.
    std::unique_ptr<frontpanel::LateI2CDisplayBus> lateBus_;
    std::unique_ptr<frontpanel::EI2C_HW_DispKeybDevice> i2cBoard_;
    std::unique_ptr<frontpanel::EI2C_HW_DispKeybSerialDevice> i2cSerial_;
    std::unique_ptr<frontpanel::EANSIDisplayWindow> window_;
    std::unique_ptr<plant::Plant> plant_; // null with --plant off
};

} // namespace host
