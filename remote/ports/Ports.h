// The remote ports module: creates COM1, COM2 and the two TCP connection
// points with their devices, channels and protocols, chooses the console
// channel and the main protocol, starts them and takes them down again.
#pragma once

#include "framework/ModuleSlot.h"
#include "io/Forward.h"
#include "remote/CommandProcessor.h"
#include "storage/Forward.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace remote {

namespace ports {

class CommPortProperties;
class ICDSI_Device;
struct PortsModule; // the ports, their devices and protocols, the vocabulary

// Builds the protocol of one port: task name, priority and the port channel.
using ProtocolFactory = std::function<std::unique_ptr<CommandProcessor>(
    const char* name, int priority, io::SerialChannel& channel)>;

struct PortOptions {
    std::string bindAddress = "127.0.0.1";
    int tcp1Port = 3000;      // 0: no TCP1
    int tcp2Port = 502;       // 0: no TCP2
    std::string com1 = "pty"; // a terminal path, "pty" or "none"
    std::string com2 = "pty";
    // Where the links "COM1" and "COM2" to pseudo-terminals go (empty: none).
    std::string linkDir = ".";
    io::EPC_Device* board = nullptr;
    // The "CONFIG" volume, for the network device's record and the
    // protocols' vocabulary (null: defaults only, no vocabulary loaded).
    storage::FileSystem* fs = nullptr;
    // Empty: the instrument's VTRProtocol.
    ProtocolFactory protocol;
    // Handed to VTRProtocol: show a message by text ID (modem progress);
    // refresh the message display after the main protocol's settings apply.
    std::function<void(uint16_t textId)> showMessage;
    std::function<void()> refreshMessages;
};

enum class PortId { Com1, Com2, Tcp1, Tcp2 };

// Boot step 15: creates the ports (COM devices opened, TCP listeners bound)
// and their protocols with their settings applied. Errors are kept for
// PortErrors. `owner` keeps them (replacing what it held).
void SetupPorts(framework::ModuleOwner<PortsModule>& owner, const PortOptions& options);
// Boot step 33: TCP servers accept, then every protocol task starts.
void StartPorts();
// Before the kernel stops: closes every device, so each blocked read
// returns, and ends the protocol tasks. Safe to call more than once.
void StopPorts();
// After the kernel stopped: StopPorts if not done, channels re-pointed at
// null devices, then protocols, devices, properties and links removed and
// the owner's module let go.
void ShutdownPorts(framework::ModuleOwner<PortsModule>& owner);
// Where the ports module is installed; the accessors below read it.
framework::ModuleSlot<PortsModule>& PortsSlot();

// Where each port is reachable, one line each ("TCP1 listening on
// 127.0.0.1:3000", "COM1 on /dev/pts/7").
std::vector<std::string> StartupLines();
// Ports that could not be opened, each with the option that changes it.
std::vector<std::string> PortErrors();

// The channel of debug and audit output: on the null device until set-up,
// then on COM1's device (COM2's without COM1). It outlives the ports.
io::SerialChannel& ConsoleChannel();
// The protocol carrying unsolicited messages (null without ports).
CommandProcessor* MainProtocol();
// A port's channel, protocol and properties (null when absent).
io::SerialChannel* Channel(PortId port);
CommandProcessor* Protocol(PortId port);
CommPortProperties* Properties(PortId port);
ICDSI_Device* NetworkDevice();
// The TCP port a connection point listens on (0 when it does not).
int ListeningPort(PortId port);

} // namespace ports

} // namespace remote
