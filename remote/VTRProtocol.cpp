/*
 * Runs the command dialogue of one port. Each pass of RunOnce reads a line, notes which client
 * sent it, tries the commands open to everyone, then demands a logon before looking the code up in
 * the command table. client_ is set once per line, and the logon checks, failure counts and reply
 * channel follow it. state_ guards the flags and the logged-on list; the failure records have no
 * lock and are used only while a LOGON is handled. A caller waiting for the modem's OK depends on
 * this loop to read it.
 */
#include "remote/VTRProtocol.h"

#include "framework/Format.h"
#include "framework/KernelStatus.h"
#include "ids/TextStrings.h"
#include "io/serial/EPC_8250_SerialDevice.h"
#include "io/serial/SerialChannel.h"
#include "platform/Clock.h"
#include "remote/ClientTaggedDevice.h"
#include "remote/CommandTable.h"
#include "remote/HelpScreen.h"
#include "remote/InstrumentSettings.h"
#include "remote/NameResolvers.h"
#include "remote/TokenCodes.h"
#include "remote/TokenVocabulary.h"
#include "settings/ReplyPrefix.h"

#include <algorithm>

namespace remote {

namespace {} // namespace

// Hands out the current pointers, so the vocabulary must exist before the protocol is built and
// must outlive it; a null one leaves the port without keywords.
VTRProtocol::Services VTRProtocol::InstrumentServices() {
    return {Vocabulary(), &Resolvers(), &Commands()};
}

// tokens_ takes the address of session_, which is built on channel_, so the order of these members
// in the class matters.
VTRProtocol::VTRProtocol(const char* name, int priority, io::SerialChannel& channel,
                         Services services)
    : CommandProcessor(name, priority, kStackSize), channel_(channel), services_(services),
      tokens_(&session_, services.vocabulary, services.resolvers, VTRTokenStream::kLineSize) {
    SetClassId(kClassId);
}

VTRProtocol::~VTRProtocol() {
    Stop(1000); // before the token stream and the flags go
}

// ---- the loop

void VTRProtocol::CommandLoop() {
    while (!ShouldStop())
        if (!RunOnce()) Idle(kIdleRetryMs);
}

bool VTRProtocol::RunOnce() {
    if (PromptEnabled()) WriteRaw(CommandPrompt());
    tokens_.StartNewLine();
    const int code = tokens_.Next(0);
    // An empty line also gives kEndOfLine, but only a read that brought nothing ends the pass
    // here. A blank line goes on and, without a logon, is answered with MUST LOG ON.
    if (code == tok::kEndOfLine && tokens_.LastReadEmpty()) return false;
    client_ = LineClient();
    session_.SetClient(client_);
    if (HandleFree(code)) return true;
    if (!IsLoggedOn()) {
        Reply('L', "MUST LOG ON");
        return true;
    }
    HandleLoggedOn(code);
    return true;
}

// The commands that need no logon. False when the line is none of them.
bool VTRProtocol::HandleFree(int code) {
    switch (code) {
    case tok::kQuestion:
    case tok::kHelp:
        if (Addressed()) WriteHelpScreen(session_);
        return true;
    case tok::kLogon:
        Logon();
        return true;
    case tok::kOk:
        // Only a bare OK counts as the modem's answer. With more words after it the line goes on
        // as an ordinary command.
        if (tokens_.Next() != tok::kEndOfLine) return false;
        events_.Set(kOkEvent);
        return true;
    case tok::kInstId:
        if (Addressed()) WriteRaw(IdentityLine(SerialNumber()));
        return true;
    case tok::kInstCaps:
        if (Addressed()) WriteRaw(CapabilitiesLine());
        return true;
    case tok::kSimulatedDevice: {
        const SimulatorHandler handler =
            services_.commands ? services_.commands->Simulator() : SimulatorHandler();
        if (handler && tokens_.Object()) handler(*tokens_.Object(), tokens_);
        return true;
    }
    default:
        return false;
    }
}

void VTRProtocol::HandleLoggedOn(int code) {
    if (code == tok::kLogoff) {
        Logoff();
        return;
    }
    const CommandHandler handler =
        services_.commands ? services_.commands->Find(code) : CommandHandler();
    if (handler) handler(*this); // anything else is ignored without a reply
}

// ---- logon

// "LOGON [id] password". The password never reaches the debug echo, and the
// line holding it is wiped once it was compared.
void VTRProtocol::Logon() {
    tokens_.SetEchoMasked(true);
    bool havePassword = false;
    bool ours = true;
    int32_t password = 0;
    // "LOGON 1234" takes 1234 as the password; "LOGON 5 1234" takes 5 as the id and 1234 as the
    // password. With no integer at all havePassword stays false and the attempt counts as failed.
    if (tokens_.Next() == tok::kInteger) {
        const int32_t first = tokens_.Integer();
        havePassword = true;
        if (tokens_.Next() == tok::kInteger) {
            ours = first == MachineId();
            password = tokens_.Integer();
        } else {
            password = first;
        }
    }
    tokens_.SetEchoMasked(false);
    if (!ours) {
        password = 0;
        tokens_.ScrubLine();
        return; // another instrument's command
    }
    // Past the port's limit, no password is compared at all.
    const bool match = !PortRateExceeded() && havePassword && PasswordMatches(password);
    password = 0;
    tokens_.ScrubLine();
    if (match) {
        // Clears this client's count only; the port's failures of the last minute still stand.
        failures_.erase(client_);
        SetLoggedOn(client_, true);
        Reply('L', "LOG ON SUCCESSFUL");
        return;
    }
    if (Security()) SetLoggedOn(client_, false);
    LogonFailed(); // the reply waits for this client's delay
    Reply('L', "LOG ON FAILED");
}

bool VTRProtocol::PortRateExceeded() {
    const uint64_t now = platform::MonotonicMs();
    while (!portFailuresMs_.empty() && now - portFailuresMs_.front() >= 60000)
        portFailuresMs_.pop_front();
    return static_cast<int>(portFailuresMs_.size()) >= kMaxFailuresPerMinute;
}

// Counts the failure for the port and the client; past the client's free
// failures, holds that client back for its delay. On a port with one
// client (a serial line) the port's task waits instead.
void VTRProtocol::LogonFailed() {
    // At the limit nothing is added, so refused attempts do not extend the block: it lifts when
    // the oldest recorded failure turns a minute old.
    if (static_cast<int>(portFailuresMs_.size()) < kMaxFailuresPerMinute)
        portFailuresMs_.push_back(platform::MonotonicMs());
    if (failures_.size() >= static_cast<size_t>(kMaxLoggedOnClients)) ForgetGoneClients();
    const int n = ++failures_[client_];
    if (n <= kFreeFailures) return;
    // Failures 1 to 3 are free. The 4th waits 1000 ms, the 5th 2000, the 8th 16000; the 9th would
    // give 32000 and is cut to 30000. The cap of 5 keeps the shift in range however high n grows.
    const int doublings = std::min(n - kFreeFailures - 1, 5);
    const uint32_t delay = std::min(kFirstDelayMs << doublings, kMaxDelayMs);
    if (auto* tagged = dynamic_cast<ClientTaggedDevice*>(channel_.Device()))
        tagged->HoldClient(client_, delay);
    else
        Idle(static_cast<int>(delay));
}

void VTRProtocol::ForgetGoneClients() {
    const auto* tagged = dynamic_cast<const ClientTaggedDevice*>(channel_.Device());
    // Spares the current client, whose count is about to go up. Without a tagged device there is
    // no connection to ask about, so the others all go.
    for (auto it = failures_.begin(); it != failures_.end();)
        if (it->first != client_ && (!tagged || !tagged->IsClientConnected(it->first)))
            it = failures_.erase(it);
        else
            ++it;
    // Leaves at most kMaxLoggedOnClients entries, so the one LogonFailed may add keeps the map
    // bounded even when every client is still connected.
    while (failures_.size() >= static_cast<size_t>(kMaxLoggedOnClients) + 1)
        failures_.erase(failures_.begin());
}

void VTRProtocol::Logoff() {
    if (!Addressed()) return;
    if (Security()) SetLoggedOn(client_, false);
    Reply('L', "LOG OFF SUCCESSFUL");
}

void VTRProtocol::SetLoggedOn(uint32_t client, bool on) {
    framework::SemaphoreLock lock(state_);
    auto& list = loggedOnClients_;
    // Removing the client first prevents duplicates and lets a repeated logon move it to the
    // newest end, so it is the last to be pushed out.
    list.erase(std::remove(list.begin(), list.end(), client), list.end());
    if (!on) return;
    const auto* tagged = dynamic_cast<const ClientTaggedDevice*>(channel_.Device());
    if (tagged)
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](uint32_t c) { return !tagged->IsClientConnected(c); }),
                   list.end());
    if (static_cast<int>(list.size()) >= kMaxLoggedOnClients) list.erase(list.begin());
    list.push_back(client);
}

uint32_t VTRProtocol::LineClient() const {
    const auto* tagged = dynamic_cast<const ClientTaggedDevice*>(channel_.Device());
    // Client 0 stands for the whole line when the device does not tell clients apart.
    return tagged ? tagged->LastReadClient() : 0;
}

bool VTRProtocol::IsLoggedOn() const {
    framework::SemaphoreLock lock(state_);
    return flags_.allLoggedOn || std::find(loggedOnClients_.begin(), loggedOnClients_.end(),
                                           client_) != loggedOnClients_.end();
}

// ---- replies

void VTRProtocol::WriteRaw(const framework::EString& text) {
    session_.WriteText(text);
}

// The line is built in a buffer of the calling thread that keeps its room,
// so a reply costs no allocation once the buffer has grown.
void VTRProtocol::Reply(char letter, const framework::EString& text, Suppress suppress) {
    if (suppress == Suppress::WhenQuiet && IsQuiet()) return;
    thread_local std::string line;
    line.clear();
    settings::AppendReplyPrefix(letter, line);
    line.append(text.c_str(), static_cast<size_t>(text.Length()));
    line.append("\r\n");
    session_.Write(line.data(), static_cast<int>(line.size()));
}

bool VTRProtocol::Addressed() {
    // A command without an id is taken as meant for this instrument. A foreign id gives false, on
    // which the commands handled here stay silent.
    if (tokens_.Next() != tok::kInteger) return true;
    const bool ours = tokens_.Integer() == MachineId();
    tokens_.Next();
    return ours;
}

// ---- flags

uint16_t VTRProtocol::Mode() const {
    framework::SemaphoreLock lock(state_);
    return flags_.mode;
}

bool VTRProtocol::IsQuiet() const {
    framework::SemaphoreLock lock(state_);
    return flags_.quiet;
}

bool VTRProtocol::ModemEnabled() const {
    framework::SemaphoreLock lock(state_);
    return flags_.modem;
}

bool VTRProtocol::PromptEnabled() const {
    framework::SemaphoreLock lock(state_);
    return flags_.prompt;
}

// ---- port settings

PortSettings VTRProtocol::CurrentSettings() const {
    return settingsSource_ ? settingsSource_() : PortSettings();
}

void VTRProtocol::ApplyPortSettings() {
    const PortSettings settings = CurrentSettings();
    io::SerialDevice* device = channel_.Device();
    const bool socket = device && device->ClassId() == kSocketDeviceClassId;
    ConfigureDevice(settings, socket);
    const uint16_t m = settings.mode;
    {
        framework::SemaphoreLock lock(state_);
        flags_.mode = m;
        flags_.allLoggedOn = (m & mode::kSecurity) == 0;
        flags_.prompt = (m & mode::kPrompt) != 0;
        // A socket never counts as a modem line and is always quiet, whatever the mode bits say.
        flags_.modem = !socket && (m & mode::kModem) != 0;
        flags_.quiet = socket || (m & mode::kQuiet) != 0;
        // Every apply drops the logons, so clients of a secured port must log on again.
        loggedOnClients_.clear();
    }
    // Sent after the lock is released and without waiting, so a silent modem goes unnoticed here;
    // InitializeModem is what checks for the answer.
    if (!socket && (m & mode::kModem)) SendModemText(settings.modemInit, false, 0);
    if (main_ && refreshMessages_) refreshMessages_();
}

void VTRProtocol::ConfigureDevice(const PortSettings& settings, bool socket) {
    if (socket) return;
    auto* uart = dynamic_cast<io::EPC_8250_SerialDevice*>(channel_.Device());
    if (!uart) return;
    const LineFormat format = LineFormatFor(settings.mode);
    uart->SetLineFormat(settings.baud, format.format, format.handshake);
}

// ---- modem

bool VTRProtocol::SendModemText(const framework::EString& text, bool wait, int timeoutMs) {
    // Cleared before the text goes out: an older OK must not count, and a quick answer must not be
    // erased after it came.
    if (wait) events_.Clear(kOkEvent);
    WriteRaw(text + "\r");
    if (!wait) return true;
    const int limit = timeoutMs > 0 ? timeoutMs : kModemWaitMs;
    return events_.Wait(kOkEvent, false, limit) == framework::amx::kOk;
}

bool VTRProtocol::InitializeModem() {
    if (!ModemEnabled()) return false;
    if (showMessage_) showMessage_(ids::text::kInitializingModem);
    // The init text is read afresh from the source, while ModemEnabled reflects the last
    // ApplyPortSettings.
    const bool answered = SendModemText(CurrentSettings().modemInit, true, kModemWaitMs);
    if (showMessage_)
        showMessage_(answered ? ids::text::kModemInitialized : ids::text::kModemNotInitialized);
    return answered;
}

// ---- hooks

void VTRProtocol::SetPortSettingsSource(std::function<PortSettings()> source) {
    settingsSource_ = std::move(source);
}

void VTRProtocol::SetMessageHook(std::function<void(uint16_t)> show) {
    showMessage_ = std::move(show);
}

void VTRProtocol::SetMainProtocol(std::function<void()> refresh) {
    // Marks the port as main even when `refresh` is empty; ApplyPortSettings tests both before
    // calling it.
    main_ = true;
    refreshMessages_ = std::move(refresh);
}

bool VTRProtocol::IsMainProtocol() const {
    return main_;
}

} // namespace remote
