// The program's assembly: wires every module's initialisation, start and
// shutdown into the boot plan, in boot order.
#pragma once

#include "framework/Boot.h"
#include "host/HostOptions.h"

#include <memory>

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

private:
    void createDevices();
    void wireStorage();
    void wireSettings();
    void wireShutdown();

    HostOptions host_;
    BootPlan plan_;
    std::unique_ptr<EPC_DispKeybSerialDevice> display_;
    std::unique_ptr<SerialChannel> console_;
};
