/*
 * Builds, runs and takes down the four ports that carry remote commands: two on UARTs and two on
 * TCP listeners. SetupPorts creates one PortsModule and, for each port that opens, stacks a
 * device, a channel and a protocol on each other; a port that cannot open leaves a text in the
 * error list and the others carry on. The functions here find the module through gSlot. StartPorts
 * then sets the servers and protocol tasks going, StopPorts ends them for good, and ShutdownPorts
 * dismantles the stacks from the protocol down.
 */
#include "remote/ports/Ports.h"

#include "io/serial/EPC_8250_SerialDevice.h"
#include "io/serial/SerialChannel.h"
#include "io/serial/SerialDevice.h"
#include "platform/HostLinks.h"
#include "remote/Remote.h"
#include "remote/TokenVocabulary.h"
#include "remote/VTRProtocol.h"
#include "remote/ports/CommPortProperties.h"
#include "remote/ports/ICDSI_Device.h"
#include "settings/VariableIds.h"

#include <string>

namespace remote {

namespace ports {

namespace {

namespace vid = settings::varid;

constexpr int kStopGraceMs = 1000;

// Members are destroyed in reverse order, so the channel goes before the devices it may point to.
// A port that is off or failed to open keeps its label and properties but has no channel or
// protocol.
struct Port {
    const char* label = "";
    std::unique_ptr<CommPortProperties> properties;
    std::unique_ptr<io::EPC_8250_SerialDevice> uart;
    // Set only after Listen has succeeded, so null also means that the port has no listener.
    ICDSI_SerialDevice* socket = nullptr; // the network device's
    // Takes the real device's place under the channel during teardown.
    std::unique_ptr<io::ConsoleSerialDevice> null;
    std::unique_ptr<io::SerialChannel> channel;
    std::unique_ptr<CommandProcessor> protocol;
    // Empty unless a symlink was made; ReleasePort removes only what is named here.
    std::string link;
    std::string where;
};

} // namespace

// The network device is declared after the ports and so is destroyed before them: by then the TCP
// channels must already point at their null devices, while the properties it was given still
// exist.
struct PortsModule {
    // First: it goes last, after the protocols that use it.
    framework::ModuleOwner<TokenVocabulary> vocabulary{VocabularySlot()};
    PortOptions options;
    Port ports[4];
    std::unique_ptr<AppICDSI_Device> network;
    std::vector<std::string> errors;
    // Borrowed from one of the ports, so it is cleared before the protocols are released.
    CommandProcessor* main = nullptr;
    // Stays set for the module's life; only a new SetupPorts makes ports that can start again.
    bool stopped = false;

    // The id is the array index, so the PortId values must stay within 0 to 3.
    Port& At(PortId id) { return ports[static_cast<int>(id)]; }
};

namespace {

constinit framework::ModuleSlot<PortsModule> gSlot;

// Null while no module exists. The creation helpers use it unchecked because SetupPorts creates
// the module before calling them.
PortsModule* Current() {
    return gSlot.Get();
}

// Allocated once and not deleted, so the console channel can still point to it while the process
// exits.
io::SerialDevice& NullDevice() {
    static io::SerialDevice* device = new io::SerialDevice();
    return *device;
}

io::ConsoleSerialDevice& ConsoleNull() {
    static io::ConsoleSerialDevice* device = new io::ConsoleSerialDevice("ConsoleDevice");
    return *device;
}

// ---- creation

std::unique_ptr<CommandProcessor> MakeProtocol(Port& port, const char* name, int priority) {
    const PortOptions& o = Current()->options;
    std::unique_ptr<CommandProcessor> p;
    if (o.protocol)
        p = o.protocol(name, priority, *port.channel);
    else
        p = std::make_unique<VTRProtocol>(name, priority, *port.channel);
    // A protocol of another type from the options' factory gets neither the settings source nor
    // the message hook.
    if (auto* v = dynamic_cast<VTRProtocol*>(p.get())) {
        CommPortProperties* props = port.properties.get();
        // Holds a bare pointer to the properties, which is valid because the port's protocol is
        // destroyed before them.
        v->SetPortSettingsSource([props] { return props->Settings(); });
        if (o.showMessage) v->SetMessageHook(o.showMessage);
    }
    // Comes after the settings source is in place, so that the first application can already use
    // this port's properties.
    if (p) p->ApplyPortSettings();
    return p;
}

void LinkPseudoTerminal(Port& port) {
    if (Current()->options.linkDir.empty()) return;
    // With linkDir "/tmp/p" or "/tmp/p/", COM1 is linked as "/tmp/p/COM1". A failed link is only
    // reported; the port stays open under its own path.
    const std::string& dir = Current()->options.linkDir;
    const std::string link = dir + (dir.back() == '/' ? "" : "/") + port.label;
    std::string error;
    if (platform::ReplaceSymlink(port.uart->PortPath(), link, error))
        port.link = link;
    else
        Current()->errors.push_back(std::string(port.label) + ": no link " + link + ": " + error);
}

// The UART of a COM port on a terminal path or a new pseudo-terminal.
bool OpenUart(Port& port, const std::string& what, const char* device, int portValue,
              const char* option) {
    // A port that is switched off is no error, so nothing is reported.
    if (what == "none" || what.empty()) return false;
    port.uart = std::make_unique<io::EPC_8250_SerialDevice>(Current()->options.board, device, 0,
                                                            portValue, 19200, 0xC3, 2000);
    const bool pty = what == "pty";
    const bool open = pty ? port.uart->OpenPseudoTerminal() : port.uart->OpenPath(what);
    if (!open) {
        Current()->errors.push_back(std::string(port.label) + ": cannot open " +
                                    (pty ? std::string("a pseudo-terminal") : what) +
                                    " (change it with " + option + ")");
        // Keeps the rule that a non-null uart is an open one, which ChooseConsoleAndMain relies
        // on.
        port.uart.reset();
        return false;
    }
    port.where = std::string(port.label) + " on " + port.uart->PortPath();
    if (pty) LinkPseudoTerminal(port);
    return true;
}

void CreateCom(PortId id, const char* label, uint16_t channelId, const std::string& what,
               const char* device, int portValue, const char* option, const char* task,
               int priority, uint16_t modeVar, uint16_t baudVar, uint16_t modemVar) {
    Port& port = Current()->At(id);
    port.label = label;
    // Made even when the UART does not open, since AttachChangeHandlers and the Properties callers
    // expect them on every port.
    port.properties = std::make_unique<CommPortProperties>(label, 0, modeVar, baudVar, modemVar);
    if (!OpenUart(port, what, device, portValue, option)) return;
    port.channel = std::make_unique<io::SerialChannel>(label, channelId, port.uart.get());
    port.protocol = MakeProtocol(port, task, priority);
}

std::string ListenError(const Port& port, const std::string& why, const char* option) {
    const PortOptions& o = Current()->options;
    const bool badAddress = why.rfind("invalid address", 0) == 0;
    // The label's fourth character picks the port number: '1' in "TCP1" gives tcp1Port, anything
    // else tcp2Port.
    const int tcp = port.label[3] == '1' ? o.tcp1Port : o.tcp2Port;
    return std::string(port.label) + ": cannot listen on " + o.bindAddress + ":" +
           std::to_string(tcp) + ": " + why + " (change it with " +
           (badAddress ? "--bind" : option) + ")";
}

// 127.0.0.0/8 and ::1 (also an IPv4 loopback address mapped to IPv6).
bool IsLoopback(const std::string& address) {
    std::string a = address;
    if (a.rfind("::ffff:", 0) == 0) a = a.substr(7);
    return a.rfind("127.", 0) == 0 || a == "::1";
}

void CreateTcp(PortId id, const char* label, ICDSI_SerialDevice& socket, int tcpPort,
               const char* option, const char* task, int priority) {
    Port& port = Current()->At(id);
    port.label = label;
    if (tcpPort == 0) return; // switched off
    std::string why;
    if (!socket.Listen(Current()->options.bindAddress, tcpPort, &why)) {
        Current()->errors.push_back(ListenError(port, why, option));
        return;
    }
    port.socket = &socket;
    port.where = std::string(label) + " listening on " + Current()->options.bindAddress + ":" +
                 std::to_string(socket.LocalPort());
    // Tests the address the socket reports after binding, not the option's text. This is a warning
    // only: the port is still created, so an entry in errors does not always mean a port that
    // failed.
    if (id == PortId::Tcp1 && !IsLoopback(socket.LocalAddress()))
        Current()->errors.push_back(
            "TCP1: warning: listening on " + Current()->options.bindAddress +
            ", where other hosts can reach it; TCP1 takes every command without "
            "a logon (use --bind 127.0.0.1 to keep it to this host)");
    port.channel = std::make_unique<io::SerialChannel>(label, 0x42B0, &socket);
    port.protocol = MakeProtocol(port, task, priority);
}

void CreateTcpPorts() {
    Port& tcp1 = Current()->At(PortId::Tcp1);
    Port& tcp2 = Current()->At(PortId::Tcp2);
    tcp1.properties = std::make_unique<CommPortProperties>("", 0, 0, 0, 0);
    tcp1.properties->SetVisibility(false, false, false);
    tcp2.properties = std::make_unique<CommPortProperties>("", 0, vid::kTcp2Mode2, 0, 0);
    tcp2.properties->SetVisibility(true, false, false);
    // Needs TCP2's properties first, and must itself exist before CreateTcp can take its sockets.
    // It is made even with both TCP ports off, so StartPorts can use it unchecked.
    Current()->network =
        std::make_unique<AppICDSI_Device>(Current()->options.fs, tcp2.properties.get());
    const PortOptions& o = Current()->options;
    CreateTcp(PortId::Tcp1, "TCP1", Current()->network->Socket1(), o.tcp1Port, "--tcp1-port",
              "VTRProtocolTCP1", 121);
    CreateTcp(PortId::Tcp2, "TCP2", Current()->network->Socket2(), o.tcp2Port, "--tcp2-port",
              "VTRProtocolTCP2", 119);
}

// Looks the module and protocol up at each change, so a change for a port without a protocol does
// nothing.
void Apply(PortId id) {
    if (!Current()) return;
    if (CommandProcessor* p = Current()->At(id).protocol.get()) p->ApplyPortSettings();
}

void AttachChangeHandlers() {
    Current()->At(PortId::Com1).properties->Attach([] { Apply(PortId::Com1); });
    // A COM2 change also reaches TCP2 and the network device, whereas a TCP2 change is applied to
    // TCP2 alone.
    Current()->At(PortId::Com2).properties->Attach([] {
        Apply(PortId::Com2);
        Apply(PortId::Tcp2);
        if (Current() && Current()->network) Current()->network->PortSettingsChanged();
    });
    Current()->At(PortId::Tcp2).properties->Attach([] { Apply(PortId::Tcp2); });
}

// COM1 before COM2; without either, TCP1 and then TCP2 carry the
// unsolicited messages (to every client of the port).
void ChooseConsoleAndMain() {
    // Only COM ports qualify here; with neither open, the console channel keeps the device it has.
    for (PortId id : {PortId::Com1, PortId::Com2}) {
        Port& port = Current()->At(id);
        if (!port.uart) continue;
        ConsoleChannel().SetDevice(port.uart.get());
        break;
    }
    for (PortId id : {PortId::Com1, PortId::Com2, PortId::Tcp1, PortId::Tcp2}) {
        CommandProcessor* p = Current()->At(id).protocol.get();
        if (!p) continue;
        Current()->main = p;
        if (auto* v = dynamic_cast<VTRProtocol*>(p))
            v->SetMainProtocol(Current()->options.refreshMessages);
        break;
    }
}

// ---- teardown

void ReleasePort(Port& port, const char* nullName) {
    // The order matters: the channel is moved off the real device, then the task that may still
    // use the channel is joined, and only then is the UART destroyed. The channel itself lives
    // until the module is reset.
    if (port.channel) {
        port.null = std::make_unique<io::ConsoleSerialDevice>(nullName);
        port.channel->SetDevice(port.null.get()); // waits for a write in progress
    }
    port.protocol.reset(); // joins its task
    port.uart.reset();
    if (!port.link.empty()) platform::RemoveLink(port.link);
}

} // namespace

void SetupPorts(framework::ModuleOwner<PortsModule>& owner, const PortOptions& options) {
    // A repeated set-up first takes the running ports down completely.
    if (owner) ShutdownPorts(owner);
    PortsModule& m = owner.Create();
    m.options = options;
    // Without the token sections the protocols know no keywords.
    if (options.fs) InitRemote(m.vocabulary, *options.fs);
    CreateCom(PortId::Com1, "COM1", 0x42B0, options.com1, "COM1-8250", 1, "--com1", "VTRProtocol1",
              121, vid::kRs232Mode, vid::kBaudRate, vid::kModemInit);
    CreateCom(PortId::Com2, "COM2", 0x03EF, options.com2, "COM2-8250", 0x2F8, "--com2",
              "VTRProtocol2", 119, vid::kRs232Mode2, vid::kBaudRate2, vid::kModemInit2);
    CreateTcpPorts();
    ChooseConsoleAndMain();
    AttachChangeHandlers();
}

void StartPorts() {
    if (!Current() || Current()->stopped) return;
    Current()->network->CheckSettings();
    // Servers start before the protocol tasks, because it is those tasks that handle the server's
    // events while reading.
    for (PortId id : {PortId::Tcp1, PortId::Tcp2})
        if (ICDSI_SerialDevice* s = Current()->At(id).socket) s->Serve();
    for (PortId id : {PortId::Tcp1, PortId::Tcp2, PortId::Com1, PortId::Com2})
        if (CommandProcessor* p = Current()->At(id).protocol.get()) p->Start();
}

void StopPorts() {
    if (!Current() || Current()->stopped) return;
    Current()->stopped = true;
    // Every device is closed before the first protocol is stopped: closing a socket ends its
    // blocked read, so the tasks can already be finishing when their grace time starts.
    for (Port& port : Current()->ports) {
        if (port.uart) port.uart->Close();
        if (port.socket) port.socket->Close();
    }
    for (Port& port : Current()->ports)
        if (port.protocol) port.protocol->Stop(kStopGraceMs);
}

void ShutdownPorts(framework::ModuleOwner<PortsModule>& owner) {
    if (!owner || !Current()) return owner.Reset();
    StopPorts();
    for (Port& port : Current()->ports)
        if (port.properties) port.properties->Detach();
    // The console channel outlives the module and may point at a COM UART, so it must be moved
    // away before ReleasePort destroys that UART.
    ConsoleChannel().SetDevice(&ConsoleNull());
    Current()->main = nullptr;
    ReleasePort(Current()->At(PortId::Com1), "COM1-NULL");
    ReleasePort(Current()->At(PortId::Com2), "COM2-NULL");
    ReleasePort(Current()->At(PortId::Tcp1), "TCP1-NULL");
    ReleasePort(Current()->At(PortId::Tcp2), "TCP2-NULL");
    owner.Reset(); // channels, the network device, properties and the vocabulary
}

framework::ModuleSlot<PortsModule>& PortsSlot() {
    return gSlot;
}

std::vector<std::string> StartupLines() {
    std::vector<std::string> lines;
    if (!Current()) return lines;
    for (PortId id : {PortId::Tcp1, PortId::Tcp2, PortId::Com1, PortId::Com2})
        if (!Current()->At(id).where.empty()) lines.push_back(Current()->At(id).where);
    return lines;
}

// Returns a copy, which stays usable after shutdown; it can hold warnings as well as failures.
std::vector<std::string> PortErrors() {
    PortsModule* m = Current();
    return m ? m->errors : std::vector<std::string>();
}

// One channel for the whole process: a reference to it stays valid across set-ups and shutdowns,
// and only the device beneath it changes.
io::SerialChannel& ConsoleChannel() {
    static io::SerialChannel* channel = new io::SerialChannel("NullChannel", 0, &NullDevice());
    return *channel;
}

CommandProcessor* MainProtocol() {
    PortsModule* m = Current();
    return m ? m->main : nullptr;
}

// Null for a port that did not open; otherwise the pointer is good only until ShutdownPorts.
io::SerialChannel* Channel(PortId port) {
    PortsModule* m = Current();
    return m ? m->At(port).channel.get() : nullptr;
}

CommandProcessor* Protocol(PortId port) {
    PortsModule* m = Current();
    return m ? m->At(port).protocol.get() : nullptr;
}

CommPortProperties* Properties(PortId port) {
    PortsModule* m = Current();
    return m ? m->At(port).properties.get() : nullptr;
}

ICDSI_Device* NetworkDevice() {
    PortsModule* m = Current();
    return m ? m->network.get() : nullptr;
}

// Gives the port number the socket reports, or 0 when this port has no listener, as for the COM
// ports.
int ListeningPort(PortId port) {
    PortsModule* m = Current();
    if (!m || !m->At(port).socket) return 0;
    return m->At(port).socket->LocalPort();
}

} // namespace ports

} // namespace remote
