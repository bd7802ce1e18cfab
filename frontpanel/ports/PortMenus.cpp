/*
 * Runs the front-panel menus for serial port and network properties, supplying the text,
 * visibility, edit action and key label of their lines. AttachPortMenus registers the handlers; a
 * communications item then opens a menu through EditPortProperties or EditNetworkSettings. The
 * port travels as the menu's context number and is cast back to a PortId by the handlers that need
 * it. Port settings live in setup variables named by CommPortProperties, while network settings
 * are edited in a copy and handed to the device as a whole.
 */
#include "frontpanel/ports/PortMenus.h"

#include "framework/Format.h"
#include "framework/FormatFlags.h"
#include "framework/Kernel.h"
#include "frontpanel/edit/Editors.h"
#include "frontpanel/keyboard/KeyboardModule.h"
#include "frontpanel/messages/MessageModule.h"
#include "ids/TextStrings.h"
#include "io/serial/SerialChannel.h"
#include "remote/PortMode.h"
#include "remote/VTRProtocol.h"
#include "remote/ports/CommPortProperties.h"
#include "remote/ports/ICDSI_Device.h"
#include "remote/ports/Ports.h"
#include "settings/Settings.h"
#include "settings/VariableIds.h"
#include "settings/VariableTypes.h"

#include <cstring>

namespace frontpanel {
namespace {

namespace menuid = keyboard::menuid;
namespace text = ::ids::text;
namespace mode = remote::mode;
using edit::LabelOf;
using edit::Text;
using keyboard::EMenu;
using keyboard::EMenuItem;
using keyboard::KeyboardDriver;
using remote::ports::CommPortProperties;
using remote::ports::ICDSI_Device;
using remote::ports::NetworkSettings;
using remote::ports::PortId;

constexpr int kAddressLength = 15;
// A test line is 12 characters, and at 10 bits each (start, 8 data, stop) that makes 120 bits. At
// 9600 baud this gives 80 lines, or 9600 bits.
constexpr int kTestLinesPerBaud = 120; // about one second of traffic
constexpr int kTestPauseMs = 1000;
constexpr const char* kTestLine = "wwwwwwwwww\r\n";
constexpr uint8_t kDhcpOption = 0x01;

// ID 0 stands for a setting the port does not have and gives null, as does a missing variable
// list, so callers test the result before use.
template <typename T> T* Variable(uint16_t id) {
    settings::SetupVariableList* vars = settings::Variables();
    return vars && id ? vars->Find<T>(id) : nullptr;
}

// The mode bits in the order the editor shows them; "RS-485 MODE" only on
// COM2.
constexpr edit::BitItem kModeBits[] = {
    {mode::kQuiet, text::kQuietMode, nullptr},
    {mode::kComputer, text::kComputerMode, nullptr},
    {mode::kE81, text::kE81Mode, nullptr},
    {mode::kE71, text::kE71Mode, nullptr},
    {mode::kRs485, text::kRs485Mode, nullptr},
    {mode::kSecurity, text::kSecurityMode, nullptr},
    {mode::kMultidrop, text::kMultidropMode, nullptr},
    {mode::kModem, text::kEnableModem, nullptr},
    {mode::kErrorCheckingOff, text::kErrorChecking, nullptr},
    {mode::kXonXoffOff, text::kXonXoff, nullptr},
    {mode::kHardwareHandshake, text::kHardwareHandshake, nullptr},
    {mode::kFifoOff, text::kHardwareFifo, nullptr},
    {mode::kPrompt, text::kCommandPrompt, nullptr},
};
constexpr int kModeBitCount = static_cast<int>(sizeof kModeBits / sizeof kModeBits[0]);
// Position of the kRs485 row in kModeBits. EditPortMode leaves the row out by this number, so it
// must follow any reordering of the table.
constexpr int kRs485Index = 4;

CommPortProperties* PortOf(uint32_t context) {
    return remote::ports::Properties(static_cast<PortId>(context));
}

bool ModemEnabled(const CommPortProperties& p) {
    auto* m = Variable<settings::IntegerVariable>(p.ModeVariable());
    return m && (m->Value() & mode::kModem) != 0;
}

// ---- "COMM. PORT PROPERTIES"

void RefreshPortMenu(EMenu& menu) {
    const auto id = static_cast<PortId>(menu.Context(1));
    CommPortProperties* p = remote::ports::Properties(id);
    const bool protocol = remote::ports::Protocol(id) != nullptr;
    // This flag and the ones below also imply that p is not null, which is what allows the later
    // p-> calls: each stands behind one of them in an && chain.
    const bool modeVar = p && p->ModeVariable() != 0;
    const bool modemVar = p && p->ModemVariable() != 0;
    const bool baudVar = p && p->BaudVariable() != 0;
    const bool modem = modeVar && modemVar && ModemEnabled(*p);
    auto show = [&menu](uint16_t item, bool on) {
        if (EMenuItem* i = menu.findItem(item)) i->SetVisibility(keyboard::ShownIf(on));
    };
    show(menuid::kItemCommPortPropertiesMode, modeVar && p->ShowsMode());
    show(menuid::kItemCommPortPropertiesBaudRate, baudVar && p->ShowsBaud());
    show(menuid::kItemCommPortPropertiesModemInit, modem && p->ShowsModem());
    show(menuid::kItemCommPortPropertiesInitializeModem, modem && protocol);
    show(menuid::kItemCommPortPropertiesTestPort, baudVar && protocol);
}

// The item's name is the format pattern and gets the port name as its first argument, so pattern
// and arguments have to change together. A missing variable shows as 0 or as empty text.
framework::EString PortText(const CommPortProperties& p, EMenuItem& item) {
    const char* format = item.Name(0).c_str();
    const framework::EString& name = p.PrimaryName();
    switch (item.Id()) {
    case menuid::kItemCommPortPropertiesMode: {
        auto* m = Variable<settings::IntegerVariable>(p.ModeVariable());
        return framework::FormatString(format, name, static_cast<long>(m ? m->Value() : 0));
    }
    case menuid::kItemCommPortPropertiesBaudRate: {
        auto* b = Variable<settings::EnumVariable>(p.BaudVariable());
        return framework::FormatString(format, name,
                                       b ? b->SelectedName(framework::fmtflags::kForcePrimary)
                                         : framework::EString());
    }
    case menuid::kItemCommPortPropertiesModemInit: {
        auto* t = Variable<settings::StringVariable>(p.ModemVariable());
        return framework::FormatString(format, name, t ? t->Value() : framework::EString());
    }
    default:
        return framework::FormatString(format, name);
    }
}

// About one second of traffic on a UART port.
void TestPort(KeyboardDriver& kb, PortId id, const CommPortProperties& p) {
    io::SerialChannel* channel = remote::ports::Channel(id);
    if (!channel || (id != PortId::Com1 && id != PortId::Com2)) return;
    framework::EString line;
    framework::FormatText(line, text::kTransmittingTo, 0, p.PrimaryName());
    edit::showLine(kb, line);
    // Whole lines only: 300 baud gives 2 lines, and a rate below 120 gives none.
    const int lines = p.Settings().baud / kTestLinesPerBaud;
    for (int i = 0; i < lines; ++i)
        channel->Write(kTestLine, static_cast<int>(std::strlen(kTestLine)));
    framework::kernel::Sleep(kTestPauseMs);
}

// The result is that of the edit. The modem and test items are actions that alter no setting here,
// so they return false.
bool EditPortItem(KeyboardDriver& kb, PortId id, EMenuItem& item) {
    CommPortProperties* p = remote::ports::Properties(id);
    if (!p) return false;
    switch (item.Id()) {
    case menuid::kItemCommPortPropertiesMode:
        return EditPortMode(kb, *p, id == PortId::Com2);
    case menuid::kItemCommPortPropertiesBaudRate: {
        auto* b = Variable<settings::EnumVariable>(p->BaudVariable());
        return b && b->Edit(nullptr, 0);
    }
    case menuid::kItemCommPortPropertiesModemInit: {
        auto* t = Variable<settings::StringVariable>(p->ModemVariable());
        return t && t->Edit(nullptr, 0);
    }
    case menuid::kItemCommPortPropertiesInitializeModem: {
        // The cast gives null both for a port without a protocol and for a protocol of another
        // type, and the item then does nothing.
        auto* v = dynamic_cast<remote::VTRProtocol*>(remote::ports::Protocol(id));
        if (v) v->InitializeModem();
        return false;
    }
    case menuid::kItemCommPortPropertiesTestPort:
        TestPort(kb, id, *p);
        return false;
    default:
        return false;
    }
}

framework::EString PortEditLabel(EMenuItem& item) {
    switch (item.Id()) {
    case menuid::kItemCommPortPropertiesInitializeModem:
        return Text(text::kInit);
    case menuid::kItemCommPortPropertiesTestPort:
        return Text(text::kTest);
    default:
        return Text(text::kEdit);
    }
}

// ---- "INTERNET PROPERTIES"

bool Online() {
    // One listening port is enough: the state is on when either number is not 0.
    return remote::ports::ListeningPort(PortId::Tcp1) != 0 ||
           remote::ports::ListeningPort(PortId::Tcp2) != 0;
}

void RefreshNetworkMenu(EMenu& menu) {
    // The host keeps no host name and reinitializes nothing: both lines
    // stay hidden.
    for (uint16_t id :
         {menuid::kItemInternetPropertiesHostname, menuid::kItemInternetPropertiesInitialize})
        if (EMenuItem* item = menu.findItem(id)) item->SetVisibility(keyboard::Visibility::Hidden);
}

framework::EString NetworkText(const NetworkSettings& s, EMenuItem& item) {
    const char* format = item.Name(0).c_str();
    switch (item.Id()) {
    case menuid::kItemInternetPropertiesDhcp:
        // On and off are passed as text IDs, not as strings, so the item's pattern has to look the
        // text up.
        return framework::FormatString(format, (s.options & kDhcpOption) ? text::kOn : text::kOff);
    case menuid::kItemInternetPropertiesInstIp:
        return framework::FormatString(format, s.address);
    case menuid::kItemInternetPropertiesGateway:
        return framework::FormatString(format, s.gateway);
    case menuid::kItemInternetPropertiesSubnetMask:
        return framework::FormatString(format, s.subnetMask);
    case menuid::kItemInternetPropertiesTcpPort1:
        return framework::FormatString(format, static_cast<unsigned>(s.tcp1Port));
    case menuid::kItemInternetPropertiesTcpPort2:
        return framework::FormatString(format, static_cast<unsigned>(s.tcp2Port));
    case menuid::kItemInternetPropertiesOnline:
        return framework::FormatString(format, Online() ? text::kOn : text::kOff);
    default:
        return item.Name(0);
    }
}

// A dotted address; anything else is refused with "INVALID".
bool EditAddress(KeyboardDriver& kb, framework::EString& address, const framework::EString& label) {
    // Edited in a copy, so a cancelled, unchanged or refused entry leaves the caller's address as
    // it was and reports no change.
    framework::EString edited = address;
    if (!edit::EditCharset(kb, edited, label, kAddressLength, framework::EString("0123456789.")) ||
        edited == address)
        return false;
    // The character set limits only which characters are typed. Text such as "1..2" can still get
    // here, so the whole form is checked before it is taken over.
    if (!ICDSI_Device::IsDottedAddress(edited)) {
        edit::showPromptText(kb, text::kInvalid, edit::prompt::kBeep | edit::prompt::kPause1s);
        return false;
    }
    address = edited;
    return true;
}

bool EditPortNumber(KeyboardDriver& kb, int& port, const framework::EString& label) {
    int32_t value = port;
    // 0 is outside the allowed range, which ends at 65535, the highest TCP port. Entering the same
    // number again counts as no change, so nothing is stored for it.
    if (!edit::editInteger(kb, value, 1, 65535, label, framework::EString()) || value == port)
        return false;
    port = value;
    return true;
}

bool EditNetworkItem(KeyboardDriver& kb, EMenuItem& item) {
    ICDSI_Device* dev = remote::ports::NetworkDevice();
    if (!dev) return false;
    // A copy: the device sees nothing until SetSettings, so returning early leaves its settings
    // alone.
    NetworkSettings s = dev->Settings();
    const framework::EString label = LabelOf(NetworkText(s, item));
    bool changed = false;
    switch (item.Id()) {
    case menuid::kItemInternetPropertiesDhcp: {
        bool on = (s.options & kDhcpOption) != 0;
        // Confirming the same state is not a change. This test is also what makes the XOR below
        // right: it runs only when the bit has to flip, and it leaves the other option bits alone,
        // so options 0x05 with DHCP turned off become 0x04.
        changed = edit::editOnOff(kb, on, label, Text(text::kOff), Text(text::kOn)) &&
                  on != ((s.options & kDhcpOption) != 0);
        if (changed) s.options = static_cast<uint8_t>(s.options ^ kDhcpOption);
        break;
    }
    case menuid::kItemInternetPropertiesInstIp:
        changed = EditAddress(kb, s.address, label);
        break;
    case menuid::kItemInternetPropertiesGateway:
        changed = EditAddress(kb, s.gateway, label);
        break;
    case menuid::kItemInternetPropertiesSubnetMask:
        changed = EditAddress(kb, s.subnetMask, label);
        break;
    case menuid::kItemInternetPropertiesTcpPort1:
        changed = EditPortNumber(kb, s.tcp1Port, label);
        break;
    case menuid::kItemInternetPropertiesTcpPort2:
        changed = EditPortNumber(kb, s.tcp2Port, label);
        break;
    default:
        break;
    }
    if (!changed) return false;
    edit::showPromptText(kb, text::kStoringProperties,
                         edit::prompt::kClearKeys | edit::prompt::kPause2s);
    // The values are handed over before the device is told of the change; the other way round it
    // would be told while still holding the old ones.
    dev->SetSettings(s);
    dev->PortSettingsChanged();
    return true;
}

void EditMachineId() {
    if (auto* id = Variable<settings::IntegerVariable>(settings::varid::kMachineId))
        id->Edit(nullptr, 0);
}

// Takes a plain function pointer, so a lambda passed in cannot capture; AttachPortMenus therefore
// writes the port into the lambda itself. The line is cleared once `fn` returns, whatever its
// outcome. Without a driver nothing runs.
void RunMenu(void (*fn)()) {
    KeyboardDriver* kb = keyboard::Driver();
    if (!kb) return;
    fn();
    edit::clearLine(*kb);
}

} // namespace

bool EditPortMode(KeyboardDriver& kb, CommPortProperties& port, bool rs485) {
    auto* m = Variable<settings::IntegerVariable>(port.ModeVariable());
    if (!m) return false;
    // Sized for the full table; without RS-485 only 12 of the 13 rows are copied, and `count`
    // tells the editor where they end.
    edit::BitItem items[kModeBitCount];
    int count = 0;
    for (int i = 0; i < kModeBitCount; ++i)
        if (rs485 || i != kRs485Index) items[count++] = kModeBits[i];
    const uint16_t stored = static_cast<uint16_t>(m->Value());
    // Some bits are stored as off switches, such as kErrorCheckingOff under the text
    // kErrorChecking, so the editor works on a converted word. StoredFromEditor has to turn it
    // back before it is compared or written.
    uint32_t shown = CommPortProperties::EditorView(stored);
    if (!edit::editBits(kb, port.PrimaryName(), shown, items, count,
                        edit::kBitTextIds | edit::kBitKeepOthers))
        return false;
    const uint16_t next = CommPortProperties::StoredFromEditor(static_cast<uint16_t>(shown));
    // Compared in stored form, so an edit that comes to the same word writes nothing; otherwise
    // the result is that of SetInt.
    return next != stored && m->SetInt(next);
}

bool EditPortProperties(PortId port) {
    EMenu* menu = keyboard::FindMenu(menuid::kMenuCommPortProperties);
    // Checked before the menu opens, because without a driver or port properties its handlers
    // would have nothing to show or edit.
    if (!menu || !keyboard::Driver() || !remote::ports::Properties(port)) return false;
    return menu->Run(0, static_cast<uint32_t>(port));
}

bool EditNetworkSettings() {
    EMenu* menu = keyboard::FindMenu(menuid::kMenuInternetProperties);
    if (!menu || !keyboard::Driver() || !remote::ports::NetworkDevice()) return false;
    return menu->Run(0, 0);
}

void AttachPortMenus() {
    using keyboard::EActionMenuItem;
    keyboard::AttachAction(menuid::kItemCommunicationsId,
                           [](EActionMenuItem&) { RunMenu(&EditMachineId); });
    keyboard::AttachAction(menuid::kItemCommunicationsInet,
                           [](EActionMenuItem&) { RunMenu([] { EditNetworkSettings(); }); });
    // The network entry is shown only when a network device exists, which is judged again at each
    // update of the item.
    keyboard::AttachUpdate(
        menuid::kMenuCommunications, menuid::kItemCommunicationsInet, [](EMenuItem& item) {
            item.SetVisibility(keyboard::ShownIf(remote::ports::NetworkDevice() != nullptr));
        });
    keyboard::AttachAction(menuid::kItemCommunicationsCom1, [](EActionMenuItem&) {
        RunMenu([] { EditPortProperties(PortId::Com1); });
    });
    keyboard::AttachAction(menuid::kItemCommunicationsCom2, [](EActionMenuItem&) {
        RunMenu([] { EditPortProperties(PortId::Com2); });
    });
    keyboard::AttachRefresh(menuid::kMenuCommPortProperties, &RefreshPortMenu);
    keyboard::AttachPropertyHandlers(
        menuid::kMenuCommPortProperties,
        [](EMenu&, EMenuItem& item, uint32_t context) {
            CommPortProperties* p = PortOf(context);
            return p ? PortText(*p, item) : framework::EString();
        },
        [](EMenu&, EMenuItem& item, uint32_t context) {
            KeyboardDriver* kb = keyboard::Driver();
            return kb && EditPortItem(*kb, static_cast<PortId>(context), item);
        },
        [](EMenu&, EMenuItem& item, uint32_t) { return PortEditLabel(item); });
    keyboard::AttachRefresh(menuid::kMenuInternetProperties, &RefreshNetworkMenu);
    keyboard::AttachPropertyHandlers(
        menuid::kMenuInternetProperties,
        [](EMenu&, EMenuItem& item, uint32_t) {
            ICDSI_Device* dev = remote::ports::NetworkDevice();
            return dev ? NetworkText(dev->Settings(), item) : framework::EString();
        },
        [](EMenu&, EMenuItem& item, uint32_t) {
            KeyboardDriver* kb = keyboard::Driver();
            return kb && EditNetworkItem(*kb, item);
        },
        [](EMenu&, EMenuItem& item, uint32_t) {
            // The online state is read-only, so it gets no label; EditNetworkItem has no case for
            // it either.
            return item.Id() == menuid::kItemInternetPropertiesOnline ? framework::EString()
                                                                      : Text(text::kEdit);
        });
}

} // namespace frontpanel
