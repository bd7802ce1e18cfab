// The command loop of a remote port: reply prefix, instrument-id addressing,
// logon and logoff, the free commands, prompt, modem and port settings.
#include "ProtocolFixture.h"

#include "framework/Format.h"
#include "remote/HelpScreen.h"
#include "remote/TokenCodes.h"
#include "settings/Settings.h"
#include "settings/VariableTypes.h"

#include <thread>

namespace remote::test {
namespace {

// Three groups of input are told apart here: V, a command family, is refused with an 'L' reply;
// HELP, INSTID and INSTCAPS answer as they do after a logon; SIMRBD goes to the simulator handler
// and writes nothing to the port.
TEST_F(ProtocolTest, SecurityModeAsksForLogonButFreeCommandsAnswer) {
    ApplyMode(mode::kSecurity);
    const Lines refused = Send("V PING");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(Body(refused[0], 'L'), "MUST LOG ON");
    EXPECT_EQ(Send("HELP").size(), 52u);
    EXPECT_EQ(Send("INSTID").size(), 1u);
    EXPECT_EQ(Send("INSTCAPS").size(), 1u);
    EXPECT_TRUE(Send("SIMRBD SET DIN 3 = ON").empty()); // routed, not answered
    EXPECT_EQ(simulatorLines, (std::vector<std::string>{"SIMRBD: SET DIN 3 = ON"}));
    // Whatever else comes first is refused, an empty line too.
    for (const char* line : {"", "12abc", "OK 5", "LOGOFF"}) {
        const Lines reply = Send(line);
        ASSERT_EQ(reply.size(), 1u) << line;
        EXPECT_EQ(Body(reply[0], 'L'), "MUST LOG ON") << line;
    }
}

// One line and its expected effect, both in the reply and in the logon state left behind.
struct LogonCase {
    std::string line;
    const char* reply; // null: no reply at all
    bool loggedOnAfter;
};

TEST_F(ProtocolTest, LogonChecksIdAndPassword) {
    const std::string pass = std::to_string(kPassword);
    // With two numbers the first is the instrument id, so "LOGON 12 1" is meant for instrument 12
    // and gets silence even though its password is wrong. A single number is the password. Numbers
    // compare by value, so 0025 and leading zeros in the password still match, while 99999999999
    // does not fit in 32 bits and fails.
    const LogonCase cases[] = {
        {"LOGON 12 1", nullptr, false}, // another instrument: silence
        {"LOGON 12 " + pass, nullptr, false},
        {"LOGON 1", "LOG ON FAILED", false},
        {"LOGON", "LOG ON FAILED", false},
        {"LOGON \"" + pass + "\"", "LOG ON FAILED", false}, // an integer is required
        {"LOGON -" + pass, "LOG ON FAILED", false},
        {"LOGON 99999999999", "LOG ON FAILED", false},
        {"LOGON " + pass, "LOG ON SUCCESSFUL", true},
        {"LOGON 25 " + pass, "LOG ON SUCCESSFUL", true},
        {"LOGON 0025 000" + pass, "LOG ON SUCCESSFUL", true},
        {"logon " + pass + " trailing words", "LOG ON SUCCESSFUL", true},
    };
    for (const LogonCase& c : cases) {
        SCOPED_TRACE(c.line);
        // Without this reset a success would carry over, and a later case that should log on would
        // pass on the state left by the one before it.
        ApplyMode(mode::kSecurity); // logged off
        const Lines reply = Send(c.line);
        if (c.reply) {
            ASSERT_EQ(reply.size(), 1u);
            EXPECT_EQ(Body(reply[0], 'L'), c.reply);
        } else {
            EXPECT_TRUE(reply.empty());
        }
        EXPECT_EQ(FamilyAnswers(), c.loggedOnAfter);
    }
}

// The same three commands run with and without security mode: replies are equal in both, but only
// in security mode do they change whether a family answers.
TEST_F(ProtocolTest, LogonStateFollowsSecurityMode) {
    const std::string good = "LOGON " + std::to_string(kPassword);
    // SECURITY MODE: wrong password and LOGOFF log off.
    ApplyMode(mode::kSecurity);
    EXPECT_FALSE(FamilyAnswers());
    Send(good);
    EXPECT_TRUE(FamilyAnswers());
    EXPECT_EQ(Body(Send("LOGON 2")[0], 'L'), "LOG ON FAILED");
    EXPECT_FALSE(FamilyAnswers());
    Send(good);
    EXPECT_TRUE(Send("LOGOFF 12").empty()); // another instrument's logoff
    EXPECT_TRUE(FamilyAnswers());
    EXPECT_EQ(Body(Send("LOGOFF 25")[0], 'L'), "LOG OFF SUCCESSFUL");
    EXPECT_FALSE(FamilyAnswers());
    // Without it, everything works and stays working.
    ApplyMode(0);
    EXPECT_TRUE(FamilyAnswers());
    EXPECT_EQ(Body(Send("LOGOFF")[0], 'L'), "LOG OFF SUCCESSFUL");
    EXPECT_TRUE(FamilyAnswers());
    EXPECT_EQ(Body(Send("LOGON 2")[0], 'L'), "LOG ON FAILED");
    EXPECT_TRUE(FamilyAnswers());
    // Applying the settings again decides afresh.
    Send(good);
    ApplyMode(mode::kSecurity);
    EXPECT_FALSE(FamilyAnswers());
}

// The second argument is the client that sends the line, and the logon belongs to that client
// rather than to the port.
TEST_F(ProtocolTest, EachClientOfAPortLogsOnByItself) {
    ApplyMode(mode::kSecurity);
    Send("LOGON " + std::to_string(kPassword), 1);
    EXPECT_TRUE(FamilyAnswers(1));
    EXPECT_FALSE(FamilyAnswers(2)); // the second client is not logged on by the first
    Send("LOGON " + std::to_string(kPassword), 2);
    EXPECT_TRUE(FamilyAnswers(2));
    Send("LOGOFF", 1);
    EXPECT_FALSE(FamilyAnswers(1));
    EXPECT_TRUE(FamilyAnswers(2));
    Send("LOGON 7", 2); // a failed logon logs that client off only
    EXPECT_FALSE(FamilyAnswers(2));
}

TEST_F(ProtocolTest, LoggedOnClientsAreBounded) {
    ApplyMode(mode::kSecurity);
    const std::string good = "LOGON " + std::to_string(kPassword);
    // One client more than the bound logs on, so client 1, the oldest, loses its place and clients
    // 2 to kMaxLoggedOnClients + 1 stay.
    for (uint32_t c = 1; c <= VTRProtocol::kMaxLoggedOnClients + 1; ++c)
        Send(good, c);
    EXPECT_FALSE(FamilyAnswers(1)); // the oldest made room
    EXPECT_TRUE(FamilyAnswers(VTRProtocol::kMaxLoggedOnClients + 1));
    device.Disconnect(2); // gone clients are forgotten first
    // Client 100 takes the place of client 2, so client 3, the oldest still connected, keeps its
    // logon. The id 100 counts as new only while kMaxLoggedOnClients stays below 99.
    Send(good, 100);
    EXPECT_TRUE(FamilyAnswers(3));
}

TEST_F(ProtocolTest, PasswordIsNeverEchoedAndTheLineIsWiped) {
    ApplyMode(mode::kSecurity);
    // Echo is switched on because it is the setting under which input could show up in the output.
    // The raw output is searched, so text outside complete lines counts too.
    protocol->Tokens().SetDebugEcho(true);
    const std::string out = SendRaw("LOGON 25 " + std::to_string(kPassword));
    EXPECT_EQ(out.find(std::to_string(kPassword)), std::string::npos) << out;
    EXPECT_NE(out.find("LOG ON SUCCESSFUL"), std::string::npos);
    EXPECT_TRUE(protocol->Tokens().Line().empty());
    // The password is the last integer the tokenizer read, so wiping the line alone would leave it
    // here.
    EXPECT_EQ(protocol->Tokens().Integer(), 0);
}

TEST_F(ProtocolTest, LinesAfterALogonInTheSameReadStillRun) {
    ApplyMode(mode::kSecurity);
    // Both lines arrive in one read, and each RunOnce handles one of them. Wiping the logon line
    // must therefore leave the bytes buffered behind it intact.
    device.Push("LOGON " + std::to_string(kPassword) + "\r\nV PING\r");
    EXPECT_TRUE(protocol->RunOnce());
    EXPECT_TRUE(protocol->RunOnce());
    const Lines lines = device.TakeLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(Body(lines[1], 'V'), "PONG");
    EXPECT_FALSE(protocol->RunOnce()); // the LF after CR made no empty line
}

TEST_F(ProtocolTest, HelpScreenIs52LinesOf70WithTheTitleCentred) {
    const Lines help = Send("HELP");
    ASSERT_EQ(help.size(), 52u);
    for (const std::string& line : help)
        EXPECT_EQ(line.size(), 70u) << line;
    EXPECT_EQ(help[0], std::string(70, '-'));
    EXPECT_EQ(help[51], std::string(70, '-'));
    // The title has 55 characters and the space between the bars is 68, which leaves 13 blanks: 6
    // go to the left and the odd one makes 7 on the right.
    EXPECT_EQ(help[1], "|      N480 Calibrator, Software Rev 1.1.2 bld 85, Help Screen       |");
    EXPECT_EQ(help[2], "|" + std::string(68, '-') + "|");
    EXPECT_EQ(help[12], "|     ? | HELP [id]                       (Display this help screen) |");
    EXPECT_EQ(Send("? 25"), help);
    EXPECT_TRUE(Send("HELP 5").empty()); // another instrument
    EXPECT_TRUE(Send("? 5").empty());
}

TEST_F(ProtocolTest, InstCapsIsTheLettersAndTheirSum) {
    // The ten letters add up to 965, which is 0x3c5; only the low byte is sent, hence 0xc5. The
    // quotes are not part of this sum, unlike in INSTID.
    EXPECT_EQ(SendRaw("INSTCAPS"), "\"acACkxpsuB\",0xc5\r\n");
    EXPECT_EQ(SendRaw("INSTCAPS 25"), "\"acACkxpsuB\",0xc5\r\n");
    EXPECT_EQ(SendRaw("INSTCAPS 12"), "");
}

TEST_F(ProtocolTest, InstIdHoldsFiveFieldsAndTheirByteSum) {
    auto* serial = settings::Variables()->FindVariable(framework::EString("SERIAL_NUMBER"));
    ASSERT_NE(serial, nullptr);
    // A known serial number fixes the third field. The cast relies on SERIAL_NUMBER being a string
    // variable.
    ASSERT_TRUE(static_cast<settings::StringVariable*>(serial)->SetString("480-0042"));
    const std::string body =
        "[\"N480\",\"048000100\",\"480-0042\",\"1.1.2 bld 85\",\"7.0.3 bld 84\"]";
    unsigned sum = 0;
    // Brackets, quotes and commas all count towards the sum. Reading the characters as unsigned
    // keeps bytes above 0x7f from being subtracted.
    for (unsigned char c : body)
        sum += c;
    char tail[16];
    std::snprintf(tail, sizeof tail, ",0x%02x\r\n", sum & 0xFF);
    EXPECT_EQ(SendRaw("INSTID"), body + tail);
    EXPECT_EQ(SendRaw("INSTID 12"), "");
}

TEST_F(ProtocolTest, ByteSumFormsKeepFourCharacters) {
    // The sum is printed with "%#04x": two hex digits behind "0x" for any
    // sum the formatter gives a prefix to.
    EXPECT_EQ(framework::FormatString("%#04x", 0x05u).Str(), "0x05");
    EXPECT_EQ(framework::FormatString("%#04x", 0xc5u).Str(), "0xc5");
    EXPECT_EQ(ByteSum(framework::EString("acACkxpsuB")), 0xc5);
}

// A prompt has no CR LF behind it and TakeLines would drop it, so these checks compare the raw
// output.
TEST_F(ProtocolTest, PromptComesBeforeEveryLine) {
    ApplyMode(mode::kPrompt);
    EXPECT_EQ(SendRaw("V 12 PING"), "Cmd> "); // a command that writes nothing
    EXPECT_EQ(SendRaw("NOSUCH"), "Cmd> ");
    const std::string out = SendRaw("V PING");
    // Searching backwards from position 0 can only match at the start, so this tests that the
    // prompt stands directly before the reply prefix.
    EXPECT_EQ(out.rfind("Cmd> V  ", 0), 0u) << out;
    auto* prompt = settings::Variables()->FindVariable(framework::EString("COMMAND_PROMPT"));
    ASSERT_TRUE(static_cast<settings::StringVariable*>(prompt)->SetString("N480>"));
    // The changed variable shows at the next line without the port settings being applied again,
    // and an empty line gets a prompt as well.
    EXPECT_EQ(SendRaw(""), "N480>");
}

TEST_F(ProtocolTest, FamiliesRegisterByFirstTokenAndUnknownLinesAreIgnored) {
    EXPECT_TRUE(Send("W LIST").empty()); // no W family yet
    EXPECT_TRUE(Send("FROBNICATE 1 2").empty());
    int calls = 0;
    // The handler holds a reference to the local counter, so it must not be called once this test
    // has returned.
    ASSERT_TRUE(commands.Register(tok::kW, [&](VTRProtocol& p) {
        ++calls;
        EXPECT_EQ(p.Tokens().Code(), tok::kW); // the first token is current
        p.Tokens().Next();                     // reads only part of its line
    }));
    EXPECT_TRUE(Send("W LIST ALL NAMES").empty());
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(FamilyAnswers()); // the rest of the W line was dropped
    // These first tokens belong to the loop itself, so Register refuses them and a family cannot
    // take them over.
    for (int reserved : {tok::kHelp, tok::kQuestion, tok::kLogon, tok::kLogoff, tok::kOk,
                         tok::kInstId, tok::kInstCaps, tok::kInteger, tok::kSimulatedDevice})
        EXPECT_FALSE(commands.Register(reserved, [](VTRProtocol&) {})) << reserved;
    commands.Unregister(tok::kW);
    EXPECT_TRUE(Send("W LIST").empty());
    EXPECT_EQ(calls, 1);
}

TEST_F(ProtocolTest, QuietDropsOnlySuppressibleReplies) {
    ApplyMode(mode::kQuiet);
    EXPECT_TRUE(protocol->IsQuiet());
    // Reply is called directly, without a command line, so only the suppress argument decides.
    // Quiet mode drops a reply marked WhenQuiet, while the default is still sent.
    protocol->Reply('C', "GENERATE", VTRProtocol::Suppress::WhenQuiet);
    EXPECT_EQ(device.TakeOutput(), "");
    protocol->Reply('C', "ANSWER");
    const Lines lines = device.TakeLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Body(lines[0], 'C'), "ANSWER");
}

TEST_F(ProtocolTest, ModemInitIsSentOnApplyAndOkIsAwaited) {
    port.modemInit = "AT E0";
    port.mode = mode::kModem;
    protocol->ApplyPortSettings();
    EXPECT_EQ(device.TakeOutput(), "AT E0\r");
    EXPECT_TRUE(protocol->ModemEnabled());

    std::vector<uint16_t> shown;
    protocol->SetMessageHook([&](uint16_t id) { shown.push_back(id); });
    bool answered = false;
    // InitializeModem waits for the modem's answer, which only the command loop can read. It
    // therefore runs on a second thread while this one plays the port task; shown and answered are
    // read here only after the join.
    std::thread menu([&] { answered = protocol->InitializeModem(); });
    // The port task reads the modem's answer.
    while (device.TakeOutput().empty())
        std::this_thread::yield();
    // OK is pushed only after the init text has been written, so the loop cannot read the answer
    // before the question was sent.
    device.PushLine("OK");
    EXPECT_TRUE(protocol->RunOnce());
    menu.join();
    EXPECT_TRUE(answered);
    // In the test text table these are INITIALIZING MODEM and MODEM INITIALIZED; the failure text
    // has the id 28230.
    EXPECT_EQ(shown, (std::vector<uint16_t>{41636, 31987}));

    EXPECT_FALSE(protocol->SendModemText("ATZ", true, 30)); // nobody answers
    ApplyMode(0);
    EXPECT_FALSE(protocol->InitializeModem()); // modem off: nothing sent
    EXPECT_EQ(device.TakeOutput(), "");
}

// Each row can be derived from the 0xCF of mode 0. Computer and modem clear bit 0, kFifoOff clears
// bit 6 and kXonXoffOff bit 7, so the last row gives 0xCF - 0x01 - 0x40 - 0x80 = 0x0E. Hardware
// handshake swaps bit 7 for bit 8, but multidrop overrides it. When both parity modes are set,
// kE81 wins.
TEST(PortMode, LineFormatFollowsTheModeBits) {
    const struct {
        uint16_t mode;
        uint8_t format;
        uint16_t handshake;
    } cases[] = {
        {0, 0x03, 0xCF},
        {mode::kE81, 0x1B, 0xCF},
        {mode::kE71, 0x1A, 0xCF},
        {mode::kE81 | mode::kE71, 0x1B, 0xCF},
        {mode::kHardwareHandshake, 0x03, 0x14F},
        {mode::kMultidrop, 0x03, 0xEE},
        {mode::kMultidrop | mode::kHardwareHandshake, 0x03, 0xEE},
        {mode::kRs485 | mode::kMultidrop, 0x03, 0xFE},
        {mode::kComputer, 0x03, 0xCE},
        {mode::kModem | mode::kHardwareHandshake, 0x03, 0x14E},
        {mode::kXonXoffOff, 0x03, 0x4F},
        {mode::kFifoOff, 0x03, 0x8F},
        {mode::kXonXoffOff | mode::kFifoOff | mode::kComputer, 0x03, 0x0E},
    };
    for (const auto& c : cases) {
        const LineFormat f = LineFormatFor(c.mode);
        EXPECT_EQ(f.format, c.format) << std::hex << c.mode;
        EXPECT_EQ(f.handshake, c.handshake) << std::hex << c.mode;
    }
}

// A TCP connection point's device: quiet always, no modem.
class SocketDevice : public ScriptedDevice {
public:
    // The class id is all that sets this device apart from ScriptedDevice, so the socket behaviour
    // tested below depends on it.
    SocketDevice() { SetClassId(VTRProtocol::kSocketDeviceClassId); }
};

class SocketProtocolTest : public ProtocolTest {
protected:
    // This must be called after construction: from the base constructor the override would not be
    // reached, and socket would not exist yet.
    io::SerialDevice* PortDevice() override { return &socket; }
    SocketDevice socket;
};

TEST_F(SocketProtocolTest, SocketPortIsQuietAndHasNoModem) {
    // Quiet is left out and modem put in on purpose: the device overrules both, while the prompt
    // and security bits still count.
    port.mode = mode::kModem | mode::kSecurity | mode::kPrompt;
    protocol->ApplyPortSettings();
    EXPECT_TRUE(protocol->IsQuiet());
    EXPECT_FALSE(protocol->ModemEnabled());
    EXPECT_TRUE(protocol->PromptEnabled());
    EXPECT_EQ(socket.TakeOutput(), ""); // no modem init
    socket.PushLine("V PING", 1);
    EXPECT_TRUE(protocol->RunOnce());
    // The prompt stands before the reply, so the prefix check of ReplyBody would not match; a
    // search of the output does.
    EXPECT_NE(socket.TakeOutput().find("MUST LOG ON"), std::string::npos);
}

TEST_F(ProtocolTest, MainProtocolRefreshesMessagesAfterApply) {
    int refreshed = 0;
    protocol->SetMainProtocol([&] { ++refreshed; });
    protocol->ApplyPortSettings();
    protocol->ApplyPortSettings();
    EXPECT_TRUE(protocol->IsMainProtocol());
    // The callback runs once for each apply and not when it is set, which would make the count 3.
    EXPECT_EQ(refreshed, 2);
}

TEST_F(ProtocolTest, TaskRunsTheLoopUntilStopped) {
    // An empty queue now makes the task's read wait instead of returning 0 at once.
    device.SetBlocking(true);
    EXPECT_EQ(protocol->Name().Str(), "VTRProtocol1");
    EXPECT_EQ(protocol->ClassId(), VTRProtocol::kClassId);
    ASSERT_EQ(protocol->Start(), 0);
    device.PushLine("INSTCAPS");
    std::string out;
    // The reply comes from another thread, so it is polled for, for about two seconds at least
    // before the test gives up.
    for (int i = 0; i < 2000 && out.empty(); ++i) {
        out = device.TakeOutput();
        if (out.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(out, "\"acACkxpsuB\",0xc5\r\n");
    device.Close(); // ends the blocked read; the loop then idles until stopped
    protocol->Stop(2000);
    EXPECT_FALSE(protocol->Task().IsRunning());
}

} // namespace
} // namespace remote::test
