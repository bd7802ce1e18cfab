// VTRProtocol: the command loop of one remote port. It reads command lines
// through a VTRTokenStream, checks the instrument id and the logon, answers
// help, logon, identity and capabilities itself, routes simulator lines and
// hands every other command to the registered command families.
#pragma once

#include "framework/AMXEventGroup.h"
#include "framework/AMXSemaphore.h"
#include "io/Forward.h"
#include "platform/TcpServer.h"
#include "remote/CommandProcessor.h"
#include "remote/PortMode.h"
#include "remote/SessionChannel.h"
#include "remote/VTRTokenStream.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <vector>

namespace remote {

class CommandTable;
class NameResolvers;
class TokenVocabulary;

class VTRProtocol : public CommandProcessor {
public:
    static constexpr uint16_t kClassId = 0x6C8D;
    static constexpr int kStackSize = 1200;
    static constexpr uint16_t kSocketDeviceClassId = 0x0EF5;
    static constexpr uint32_t kOkEvent = 0x0001;
    static constexpr int kModemWaitMs = 10000;
    static constexpr int kIdleRetryMs = 1000; // after a read from a closed device
    // As many as a TCP port admits connections.
    static constexpr int kMaxLoggedOnClients = platform::TcpServer::kDefaultMaxClients;
    // Logon guessing: failed LOGONs a connection may make at once; each
    // later one is answered after a delay that starts at kFirstDelayMs and
    // doubles up to kMaxDelayMs; a port takes at most kMaxFailuresPerMinute
    // failed comparisons per minute, refusing further attempts meanwhile.
    static constexpr int kFreeFailures = 3;
    static constexpr uint32_t kFirstDelayMs = 1000;
    static constexpr uint32_t kMaxDelayMs = 30000;
    static constexpr int kMaxFailuresPerMinute = 30;

    // What the protocol looks words and commands up in.
    struct Services {
        const TokenVocabulary* vocabulary = nullptr;
        const NameResolvers* resolvers = nullptr;
        const CommandTable* commands = nullptr;
    };
    // The instrument's vocabulary, resolvers and command table.
    static Services InstrumentServices();

    enum class Suppress { No, WhenQuiet };

    // The task is named `name` ("VTRProtocol1" ...). Until the settings are
    // applied the port mode is 0 (everyone logged on).
    VTRProtocol(const char* name, int priority, io::SerialChannel& channel,
                Services services = InstrumentServices());
    ~VTRProtocol() override;

    void CommandLoop() override;
    void ApplyPortSettings() override;
    // One pass of the loop: prompt, one line, its command. False when the
    // read brought nothing (time-out, closed device).
    bool RunOnce();

    // Prefix, text and CR LF in one write; a suppressible reply is dropped
    // while quiet.
    void Reply(char letter, const framework::EString& text, Suppress suppress = Suppress::No);
    // Reads the next token: an integer is the command's instrument id (the
    // token after it becomes current) and the test is whether it is ours;
    // any other token stays current and the test is true.
    bool Addressed();

    VTRTokenStream& Tokens() { return tokens_; }
    // Where the handlers write their replies: to the client whose command
    // is being handled. For the port's own task only.
    io::SerialChannel& Channel() { return session_; }
    // The port's own channel (every client): where other tasks write
    // unsolicited messages.
    io::SerialChannel& PortChannel() { return channel_; }
    uint16_t Mode() const;
    bool IsQuiet() const;
    bool ModemEnabled() const;
    bool PromptEnabled() const;
    // Whether the client of the line being handled is logged on.
    bool IsLoggedOn() const;

    // Writes `text` and CR; with `wait`, waits up to timeoutMs (0 or less:
    // kModemWaitMs) for the modem's "OK" and says whether it came. Not from
    // the port's own task: that task reads the "OK".
    bool SendModemText(const framework::EString& text, bool wait, int timeoutMs);
    // The port menu action: with the modem enabled, sends the init text and
    // waits for "OK", showing the progress messages.
    bool InitializeModem();

    // Hooks of the port set-up: where the settings come from, how a
    // message is shown (text ID), and, for the main protocol, what to
    // refresh after each apply.
    void SetPortSettingsSource(std::function<PortSettings()> source);
    void SetMessageHook(std::function<void(uint16_t textId)> show);
    void SetMainProtocol(std::function<void()> refresh);
    bool IsMainProtocol() const;

private:
    struct Flags {
        uint16_t mode = 0;
        bool allLoggedOn = true; // SECURITY MODE clear
        bool modem = false;
        bool prompt = false;
        bool quiet = false;
    };

    bool HandleFree(int code);
    void HandleLoggedOn(int code);
    void Logon();
    void Logoff();
    void SetLoggedOn(uint32_t client, bool on);
    bool PortRateExceeded();
    void LogonFailed();
    void ForgetGoneClients();
    uint32_t LineClient() const;
    bool Security() const { return (Mode() & mode::kSecurity) != 0; }
    void WriteRaw(const framework::EString& text);
    PortSettings CurrentSettings() const;
    void ConfigureDevice(const PortSettings& settings, bool socket);

    io::SerialChannel& channel_;
    SessionChannel session_{channel_};
    Services services_;
    VTRTokenStream tokens_;
    mutable framework::AMXSemaphore state_{"VTRP", framework::AMXSemaphore::kResource};
    framework::AMXEventGroup events_{"VTRP"};
    Flags flags_;
    std::vector<uint32_t> loggedOnClients_; // oldest first, bounded
    uint32_t client_ = 0;                   // of the line being handled
    std::map<uint32_t, int> failures_;      // failed LOGONs per client
    std::deque<uint64_t> portFailuresMs_;   // instrument ms of the last minute's failures
    std::function<PortSettings()> settingsSource_;
    std::function<void(uint16_t)> showMessage_;
    std::function<void()> refreshMessages_;
    bool main_ = false;
};

} // namespace remote
