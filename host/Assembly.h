// The program's assembly: wires every module's initialisation, start and
// shutdown into the boot plan, in boot order.
#pragma once

#include "framework/Boot.h"
#include "host/HostOptions.h"
#include "status/Monitors.h"
#include "status/Warnings.h"

#include <memory>
#include <string>

class AMXMesgExchange;
class EANSIDisplayWindow;
class EPC_DispKeybSerialDevice;
class SerialChannel;

class Assembly {
public:
    explicit Assembly(const HostOptions& host);
    ~Assembly();
    BootPlan& Plan() { return plan_; }
    // The front panel's display/keyboard device and "CONSOLE" (after boot item 4).
    EPC_DispKeybSerialDevice* DisplayDevice() const { return display_.get(); }
    SerialChannel* Console() const { return console_.get(); }
    // The front panel's 2 x 50 display behind "CONSOLE" (headless too).
    EANSIDisplayWindow* Display() const { return window_.get(); }
    // Posts a soft-key press (0x1000 | key) as the top-level activity reads it.
    void PostKey(uint16_t code);
    // The signal blinker's lamps as the window shows them; returns the count.
    static int Lamps(std::string* names, int* states, int max);

private:
    void createDevices();
    void wireStorage();
    void wireSettings();
    void wireStatusAndMessages();
    void wireIO();
    void wireRemote();
    void wireGas();
    void wireFlow();
    void wireOzone();
    void wireActions();
    void wireShutdown();

    HostOptions host_;
    BootPlan plan_;
    // What the status module asks of the modules above it; each wiring
    // fills its part and installs the whole record in its boot step.
    status::MonitorHooks monitorHooks_;
    status::WarningHooks warningHooks_;
    std::unique_ptr<EPC_DispKeybSerialDevice> display_;
    std::unique_ptr<SerialChannel> console_;
    std::unique_ptr<EANSIDisplayWindow> window_;
    // FIXME: owned by the keyboard driver once it exists.
    std::unique_ptr<AMXMesgExchange> standardKeys_;
};
