// D: listing, examining and setting the I/O signals of the signal list.
#include "remote/families/FamilyHandlers.h"

#include "framework/FormatFlags.h"
#include "io/channels/AnalogChannels.h"
#include "io/channels/DigitalChannels.h"
#include "io/map/IOMap.h"
#include "io/serial/SerialChannel.h"
#include "remote/TokenCodes.h"
#include "remote/VTRProtocol.h"
#include "settings/ReplyPrefix.h"

namespace remote::families {

namespace {

namespace kw {
constexpr int kList = 0x1F17;
constexpr int kOn = 0x28B4;
constexpr int kOff = 0x2CDB;
} // namespace kw

constexpr uint32_t kTextFlags = fmtflags::kForcePrimary;
constexpr int kAnyLevel = 0x7FFF; // signals have no access levels

// "LIST" ["pattern" ...]: the last pattern counts; any other token
// cancels the listing.
void List(VTRProtocol& protocol, IOChannelList& signals) {
    EString pattern;
    for (int code = protocol.Tokens().Next(); code != tok::kEndOfLine;
         code = protocol.Tokens().Next()) {
        if (code != tok::kString) return; // FIXME: "LIST NAMES" with the diagnostic tests
        pattern = protocol.Tokens().Text();
    }
    signals.setPrefix(&settings::ReplyPrefix);
    NamedObjectIterator it(&signals, pattern, kAnyLevel, kTextFlags);
    signals.PrintItems(it, protocol.Channel(), kTextFlags);
}

// A digital output takes ON or OFF into its override bank.
bool SetDigital(VTRProtocol& protocol, DigOutChannel& output) {
    const int code = protocol.Tokens().Next();
    if (code != kw::kOn && code != kw::kOff) return false;
    output.setState(code == kw::kOn, 1, false);
    output.selectSource(1);
    return true;
}

// An analog output takes a calibrated value (clamped to its range) into
// its override bank.
bool SetAnalog(VTRProtocol& protocol, AnaOutChannel& output) {
    float value = 0.0f;
    if (!NextReal(protocol, value)) return false;
    output.setValue(value, 1, false, true);
    output.selectSource(1);
    return true;
}

// Outputs take a value only while the signal browser runs; the reply is
// the signal's text in every case.
void Signal(VTRProtocol& protocol, const FamilyContext& context, IOChannel& signal) {
    const bool browsing = context.signalBrowserRunning && context.signalBrowserRunning();
    if (protocol.Tokens().Next() == tok::kEquals && browsing && signal.isOutput()) {
        if (auto* digital = dynamic_cast<DigOutChannel*>(&signal))
            SetDigital(protocol, *digital);
        else if (auto* analog = dynamic_cast<AnaOutChannel*>(&signal))
            SetAnalog(protocol, *analog);
    }
    protocol.Reply('D', signal.Describe(kTextFlags));
}

} // namespace

void SignalCommand(VTRProtocol& protocol, const FamilyContext& context) {
    if (!protocol.Addressed()) return;
    iomap::IOMap* map = iomap::Map();
    if (!map) return;
    const int code = protocol.Tokens().Code();
    if (code == kw::kList) {
        List(protocol, map->signals());
    } else if (code == tok::kSignal) {
        if (auto* signal = dynamic_cast<IOChannel*>(protocol.Tokens().Object()))
            Signal(protocol, context, *signal);
    }
    // FIXME: ENTER, EXIT, RESET, SAVE and PHOTOSTAT with the diagnostic
    // tests, the maintenance mode and the photometer.
}

} // namespace remote::families
