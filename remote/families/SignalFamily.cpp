// D: listing, examining and setting the I/O signals of the signal list.
#include "remote/families/FamilyHandlers.h"

#include "framework/FormatFlags.h"
#include "ids/KeywordTokens.h"
#include "io/board/Board.h"
#include "io/channels/AnalogChannels.h"
#include "io/channels/DigitalChannels.h"
#include "io/map/IOMap.h"
#include "io/serial/SerialChannel.h"
#include "remote/CommandTable.h"
#include "remote/TokenCodes.h"
#include "remote/VTRProtocol.h"
#include "settings/ReplyPrefix.h"
#include "storage/FactoryConfig.h"
#include "storage/StorageModule.h"

namespace remote {

namespace families {

namespace {

namespace kw = ::ids::kw;

// The confirmation code that must follow ERASE and SAVE.
constexpr int32_t kEraseConfirmation = 4800;
// Exit codes a remote reset may give the board; without one, the lowest.
constexpr int32_t kLowestExitCode = 10;
constexpr int32_t kHighestExitCode = 100;

constexpr uint32_t kTextFlags = framework::fmtflags::kForcePrimary;
constexpr int kAnyLevel = 0x7FFF; // signals have no access levels

// "LIST" ["pattern" ...]: the last pattern counts; any other token
// cancels the listing. "LIST NAMES" is the diagnostic tests' form (their
// module registers it as the subcommand NAMES).
void List(VTRProtocol& protocol, io::IOChannelList& signals, const CommandTable& commands) {
    framework::EString pattern;
    for (int code = protocol.Tokens().Next(); code != tok::kEndOfLine;
         code = protocol.Tokens().Next()) {
        if (code == kw::kNames && pattern.IsEmpty()) {
            if (const CommandHandler names = commands.FindSubcommand(tok::kD, kw::kNames))
                names(protocol);
            return;
        }
        if (code != tok::kString) return;
        pattern = protocol.Tokens().Text();
    }
    signals.SetPrefix(&settings::ReplyPrefix);
    framework::NamedObjectIterator it(&signals, pattern, kAnyLevel, kTextFlags);
    signals.PrintItems(it, protocol.Channel(), kTextFlags);
}

// A digital output takes ON or OFF into its override bank.
bool SetDigital(VTRProtocol& protocol, io::DigOutChannel& output) {
    const int code = protocol.Tokens().Next();
    if (code != kw::kOn && code != kw::kOff) return false;
    output.setState(code == kw::kOn, 1, false);
    output.selectSource(1);
    return true;
}

// An analog output takes a calibrated value (clamped to its range) into
// its override bank.
bool SetAnalog(VTRProtocol& protocol, io::AnaOutChannel& output) {
    float value = 0.0f;
    if (!NextReal(protocol, value)) return false;
    output.setValue(value, 1, io::Force::No, io::Calibrated::Yes);
    output.selectSource(1);
    return true;
}

// Outputs take a value only while the signal browser runs; the reply is
// the signal's text in every case.
void Signal(VTRProtocol& protocol, const FamilyContext& context, io::IOChannel& signal) {
    const bool browsing = context.signalBrowserRunning && context.signalBrowserRunning();
    if (protocol.Tokens().Next() == tok::kEquals && browsing && signal.isOutput()) {
        if (auto* digital = dynamic_cast<io::DigOutChannel*>(&signal))
            SetDigital(protocol, *digital);
        else if (auto* analog = dynamic_cast<io::AnaOutChannel*>(&signal))
            SetAnalog(protocol, *analog);
    }
    protocol.Reply('D', signal.Describe(kTextFlags));
}

struct ResetRequest {
    bool data = false;
    bool config = false;
    bool erase = false;
    int32_t exitCode = kLowestExitCode;
};

// "RESET" [DATA] [CONFIG] [ERASE code] [exitcode]; false for anything else
// on the line (ignored like any malformed command).
bool ParseReset(VTRProtocol& protocol, ResetRequest& r) {
    for (int code = protocol.Tokens().Next(); code != tok::kEndOfLine;
         code = protocol.Tokens().Next()) {
        int32_t n = 0;
        if (code == kw::kData) {
            r.data = true;
        } else if (code == kw::kConfig) {
            r.config = true;
        } else if (code == kw::kErase) {
            if (!NextInteger(protocol, n) || n != kEraseConfirmation) return false;
            r.erase = true;
        } else if (code == tok::kInteger) {
            n = protocol.Tokens().Integer();
            if (n < kLowestExitCode || n > kHighestExitCode) return false;
            r.exitCode = n;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

// Clears (or erases) the chosen storage, then the board puts the outputs
// into their safe state and restarts the instrument. No reply.
void ResetForm(VTRProtocol& protocol) {
    ResetRequest r;
    if (!ParseReset(protocol, r)) return;
    uint32_t flags = 0;
    if (r.data) flags |= storage::resetflag::kData;
    if (r.config) flags |= storage::resetflag::kConfig;
    if (r.erase) flags |= storage::resetflag::kErase;
    // The maintenance refusal wraps this form where the diagnostics register.
    io::board::ResetStorage(flags, r.exitCode);
}

// "SAVE" code: every pending save is written and the volumes flushed to
// their host files. No reply.
void SaveForm(VTRProtocol& protocol) {
    int32_t code = 0;
    if (!NextInteger(protocol, code) || code != kEraseConfirmation) return;
    if (protocol.Tokens().Next() != tok::kEndOfLine) return;
    if (storage::FileSystem* fs = storage::FileSystemInstance()) storage::SaveAll(*fs);
}

void SignalCommand(VTRProtocol& protocol, const FamilyContext& context,
                   const CommandTable& commands) {
    if (!protocol.Addressed()) return;
    io::map::IOMap* map = io::map::Map();
    if (!map) return;
    const int code = protocol.Tokens().Code();
    if (code == kw::kList) {
        List(protocol, map->GetSignals(), commands);
    } else if (code == tok::kSignal) {
        if (auto* signal = dynamic_cast<io::IOChannel*>(protocol.Tokens().Object()))
            Signal(protocol, context, *signal);
    } else if (const CommandHandler form = commands.FindSubcommand(tok::kD, code)) {
        form(protocol); // the forms modules add (RESET, SAVE, PHOTOSTAT, ENTER, EXIT)
    }
}

} // namespace families

} // namespace remote
