// ICDSI_Device: the network device behind the two TCP connection points: its
// two socket devices and the network settings, ports and options it keeps in
// the record "CONFIG/N480 ICDSI-4" (never the host's network configuration).
#pragma once

#include "framework/EString.h"
#include "framework/NamedObject.h"
#include "remote/ports/ICDSI_SerialDevice.h"
#include "storage/Forward.h"

#include <cstdint>
#include <string>

namespace remote {

namespace ports {

class CommPortProperties;

struct NetworkSettings {
    framework::EString address = "192.168.1.2";
    framework::EString subnetMask = "255.255.255.0";
    framework::EString gateway = "192.168.1.1";
    int tcp1Port = 3000;
    int tcp2Port = 502;
    uint8_t options = 0;
    uint16_t optionWord = 0;
};

class ICDSI_Device : public framework::NamedObject {
public:
    static constexpr const char* kRecord = "CONFIG/N480 ICDSI-4";
    static constexpr const char* kVersion = "1.0";

    // Loads the record from `fs` (null: defaults, nothing stored).
    ICDSI_Device(const char* name, storage::FileSystem* fs);
    ~ICDSI_Device() override;

    const NetworkSettings& Settings() const { return settings_; }
    // Takes new settings and stores them; false when the store failed.
    bool SetSettings(const NetworkSettings& settings);
    // Replaces missing or invalid addresses by the defaults and stores them
    // (start of the device). True when they were valid already.
    bool CheckSettings();
    static bool IsDottedAddress(const framework::EString& text);

    ICDSI_SerialDevice& Socket1() { return socket1_; }
    ICDSI_SerialDevice& Socket2() { return socket2_; }

    // Told when a port setting changed (nothing to do on this host).
    virtual void PortSettingsChanged() {}

private:
    bool Load();
    bool Save();

    storage::FileSystem* fs_;
    NetworkSettings settings_;
    ICDSI_SerialDevice socket1_{"SocketSerialDevice", 1};
    ICDSI_SerialDevice socket2_{"SocketSerialDevice", 2};
};

// The instrument's network device, bound to the properties of TCP2.
class AppICDSI_Device : public ICDSI_Device {
public:
    static constexpr int kRate = 115200;
    AppICDSI_Device(storage::FileSystem* fs, CommPortProperties* tcp2Properties);
    CommPortProperties* Properties() const { return properties_; }

private:
    CommPortProperties* properties_;
};

} // namespace ports

} // namespace remote
