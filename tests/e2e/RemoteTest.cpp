// The remote protocol of the real program as a host computer sees it: the
// free commands, instrument-id addressing, the reply prefix, logon on a port
// in security mode, the V, T, W, D and "/" families, settings that outlive a
// restart, and the line editing of COM1.
#include "HostSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <set>
#include <thread>

using namespace std::chrono_literals;
using e2e::Ask;
using e2e::kCapsLine;
using Lines = std::vector<std::string>;

#define BOOT(booted, ...) ASSERT_EQ((booted).Boot(__VA_ARGS__), "")

namespace {

// "%c  %S  %04d  ": the family letter, day of the year, hours and minutes,
// and the instrument id.
const std::regex kPrefix(R"(([LTWCDVK])  (00[1-9]|0[1-9]\d|[12]\d\d|3[0-5]\d|36[0-6]):)"
                         R"(([01]\d|2[0-3]):[0-5]\d  (\d{4})  (.*))");

// The reply texts without their prefixes; a line without the prefix, or
// with another letter or id, is kept whole so that the comparison fails.
Lines Texts(const Lines& lines, char letter, const char* id = "0000") {
    Lines texts;
    for (const std::string& line : lines) {
        std::smatch m;
        if (std::regex_match(line, m, kPrefix) && m[1].str()[0] == letter && m[4].str() == id)
            texts.push_back(m[5].str());
        else
            texts.push_back("<unprefixed> " + line);
    }
    return texts;
}

std::string Hex8(unsigned sum) {
    char text[16];
    std::snprintf(text, sizeof text, "%#04x", sum & 0xFFu);
    return text;
}

class Remote : public ::testing::Test {
protected:
    // A run that ends badly at SIGTERM fails the test that drove it.
    void TearDown() override {
        if (sim.Process().Running()) {
            EXPECT_EQ(sim.Stop(), 0) << sim.Process().Errors();
        }
    }
    void Connect(e2e::TcpClient& client, int port) {
        ASSERT_TRUE(sim.Connect(client, port)) << port;
    }
    // The text of a one-line prefixed reply.
    std::string One(e2e::LineStream& client, const std::string& line, char letter) {
        const Lines texts = Texts(Ask(client, line), letter);
        return texts.size() == 1 ? texts[0] : "<" + std::to_string(texts.size()) + " lines>";
    }

    e2e::BootedSim sim;
};

TEST_F(Remote, HelpIdentityAndCapabilitiesAsAHostSeesThem) {
    BOOT(sim);
    e2e::TcpClient host;
    Connect(host, sim.Ports().tcp1);

    const Lines help = Ask(host, "HELP");
    ASSERT_EQ(help.size(), 52u) << help.back();
    for (const std::string& line : help)
        EXPECT_EQ(line.size(), 70u) << line;
    EXPECT_EQ(help.front(), std::string(70, '-'));
    EXPECT_EQ(help.back(), std::string(70, '-'));
    EXPECT_EQ(help[2], "|" + std::string(68, '-') + "|");
    // The title is centred in the 68 columns between the bars.
    const std::string title = "N480 Calibrator, Software Rev 1.1.2 bld 85, Help Screen";
    const size_t at = help[1].find(title);
    ASSERT_NE(at, std::string::npos) << help[1];
    const size_t left = at - 1, right = 69 - (at + title.size());
    EXPECT_LE(left > right ? left - right : right - left, 1u) << help[1];
    EXPECT_EQ(help[1].front(), '|');
    EXPECT_EQ(help[1].back(), '|');
    EXPECT_EQ(Ask(host, "?"), help);

    ASSERT_TRUE(host.SendLine("INSTCAPS"));
    std::string caps;
    ASSERT_TRUE(host.ReadLine(caps));
    EXPECT_EQ(caps, "\"acACkxpsuB\",0xc5");
    unsigned letters = 0;
    for (char c : std::string("acACkxpsuB"))
        letters += static_cast<unsigned char>(c);
    EXPECT_EQ(Hex8(letters), "0xc5");

    // Five quoted fields in brackets, then the 8-bit sum of the brackets.
    const Lines id = Ask(host, "INSTID");
    ASSERT_EQ(id.size(), 1u);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(id[0], m,
                                 std::regex(R"((\["N480","\d{9}","[^"]*","1\.1\.2 bld 85",)"
                                            R"("7\.0\.3 bld 84"\]),(0x[0-9a-f]{2}))")))
        << id[0];
    unsigned sum = 0;
    for (char c : m[1].str())
        sum += static_cast<unsigned char>(c);
    EXPECT_EQ(m[2].str(), Hex8(sum));
    // The serial number field is the text of the setup variable.
    const std::string serial = One(host, "V SERIAL_NUMBER", 'V');
    const size_t open = serial.find('"'), close = serial.find('"', open + 1);
    ASSERT_EQ(serial.rfind("SERIAL_NUMBER=\"", 0), 0u) << serial;
    ASSERT_NE(close, std::string::npos) << serial;
    EXPECT_NE(id[0].find(",\"" + serial.substr(open + 1, close - open - 1) + "\","),
              std::string::npos)
        << serial;
}

// With MACHINE_ID 25, a command that names another id is consumed without a
// word; the same command with 25 (or without an id) is answered.
TEST_F(Remote, ACommandForAnotherInstrumentGetsNoReplyAtAll) {
    BOOT(sim);
    e2e::TcpClient host;
    Connect(host, sim.Ports().tcp1);
    ASSERT_EQ(Texts(Ask(host, "V MACHINE_ID=25"), 'V', "0025"),
              Lines{"MACHINE_ID=25 (0 to 9999) ID"});

    const char* commands[] = {
        "HELP %d",        "? %d",
        "INSTID %d",      "LOGON %d 517268",
        "LOGOFF %d",      "V %d MACHINE_ID",
        "V %d LIST",      "V %d O3_SAMPLE=5",
        "T %d LIST HEX",  "W %d LIST HEX",
        "D %d LIST",      "D %d CONTROL_IN_1",
        "/ %d K DISP",    "/ %d K LED",
        "W %d CLEAR ALL",
    };
    auto with = [](const char* form, int id) {
        char text[64];
        std::snprintf(text, sizeof text, form, id);
        return std::string(text);
    };
    for (const char* form : commands)
        EXPECT_EQ(Ask(host, with(form, 12)), Lines{}) << with(form, 12);
    // Nothing for id 12 took effect.
    EXPECT_EQ(Texts(Ask(host, "V O3_SAMPLE"), 'V', "0025"), Lines{"O3_SAMPLE=1 (1 to 30) Samples"});
    EXPECT_EQ(Texts(Ask(host, "W LIST HEX"), 'W', "0025"), Lines{"0x0000001c"});
    for (const char* form : commands) {
        if (std::string(form).find("CLEAR") != std::string::npos) continue; // answers nothing
        EXPECT_FALSE(Ask(host, with(form, 25)).empty()) << with(form, 25);
    }
    EXPECT_EQ(Texts(Ask(host, "V O3_SAMPLE"), 'V', "0025"), Lines{"O3_SAMPLE=5 (1 to 30) Samples"});
    // INSTCAPS is the marker of Ask: asked by hand.
    ASSERT_TRUE(host.SendLine("INSTCAPS 12"));
    ASSERT_TRUE(host.SendLine("INSTCAPS 25"));
    ASSERT_TRUE(host.SendLine("INSTID"));
    std::string line;
    ASSERT_TRUE(host.ReadLine(line));
    EXPECT_EQ(line, kCapsLine);
    ASSERT_TRUE(host.ReadLine(line));
    EXPECT_EQ(line.rfind("[\"N480\"", 0), 0u) << line;
}

// Every line of the prefixed families carries "%c  %S  %04d  " with its own
// letter and the instrument id of the moment.
TEST_F(Remote, EveryReplyLineCarriesThePrefix) {
    BOOT(sim);
    e2e::TcpClient host;
    Connect(host, sim.Ports().tcp1);
    const struct {
        const char* command;
        char letter;
    } cases[] = {
        {"V LIST", 'V'},           {"V LIST \"*\" &", 'V'}, {"V MODE", 'V'},
        {"V CURR_TIME", 'V'},      {"V CURR_DATE", 'V'},    {"T LIST ALL", 'T'},
        {"T LIST ALL NAMES", 'T'}, {"W LIST ALL", 'W'},     {"W LIST HEX", 'W'},
        {"D LIST", 'D'},           {"/ K DISP", 'K'},       {"/ K LED", 'K'},
        {"LOGOFF", 'L'},           {"LOGON 517268", 'L'},
    };
    for (const char* id : {"0000", "0025"}) {
        for (const auto& c : cases) {
            const Lines lines = Ask(host, c.command);
            EXPECT_FALSE(lines.empty()) << c.command;
            for (const std::string& text : Texts(lines, c.letter, id))
                EXPECT_EQ(text.rfind("<unprefixed>", 0), std::string::npos)
                    << c.command << ": " << text;
        }
        Ask(host, "V MACHINE_ID=25");
    }
}

// SECURITY MODE on TCP2, set remotely through its mode variable: it takes
// effect at once for the clients already connected, each client logs on for
// itself, and the setting still holds after a restart.
TEST_F(Remote, SecurityModeOnTcp2AsksEachClientToLogOn) {
    BOOT(sim);
    e2e::TcpClient admin, a, b;
    Connect(admin, sim.Ports().tcp1);
    Connect(a, sim.Ports().tcp2);
    const std::string mode = One(admin, "V TCP2_MODE2", 'V');
    ASSERT_EQ(mode.rfind("TCP2_MODE2=", 0), 0u) << mode;
    const unsigned bits = static_cast<unsigned>(std::stoul(mode.substr(11)));
    ASSERT_EQ(bits & 0x4u, 0u) << "security is off at first";
    const std::string secure = std::to_string(bits | 0x4u);
    ASSERT_EQ(One(admin, "V TCP2_MODE2=" + secure, 'V').rfind("TCP2_MODE2=" + secure + " ", 0), 0u);
    // The password is not shown; it is the default.
    EXPECT_EQ(One(admin, "V RS232_PASS", 'V').rfind("RS232_PASS=****** ", 0), 0u);
    Connect(b, sim.Ports().tcp2);

    const Lines mustLogOn = {"MUST LOG ON"};
    EXPECT_EQ(Texts(Ask(a, "V LIST"), 'L'), mustLogOn);
    EXPECT_EQ(Texts(Ask(b, "V LIST"), 'L'), mustLogOn);
    // The free commands need no logon.
    EXPECT_EQ(Ask(a, "HELP").size(), 52u);
    EXPECT_EQ(Ask(a, "INSTID").size(), 1u);
    EXPECT_EQ(Ask(a, "SIMRBD PRINT DIN 0"), Lines{"SIMRBD PRINT DIN 0 = ON"});

    EXPECT_EQ(Texts(Ask(a, "LOGON 123"), 'L'), Lines{"LOG ON FAILED"});
    EXPECT_EQ(Texts(Ask(a, "V MACHINE_ID"), 'L'), mustLogOn);
    EXPECT_EQ(Ask(a, "LOGON 12 517268"), Lines{}); // another instrument's logon
    EXPECT_EQ(Texts(Ask(a, "V MACHINE_ID"), 'L'), mustLogOn);
    EXPECT_EQ(Texts(Ask(a, "LOGON 517268"), 'L'), Lines{"LOG ON SUCCESSFUL"});
    EXPECT_EQ(Texts(Ask(a, "V LIST"), 'V').size(), 10u);
    // a's logon is a's alone, and its replies stay with it.
    EXPECT_EQ(Texts(Ask(b, "V LIST"), 'L'), mustLogOn);
    EXPECT_EQ(Texts(Ask(a, "V MACHINE_ID"), 'V'), Lines{"MACHINE_ID=0 (0 to 9999) ID"});
    EXPECT_EQ(Texts(Ask(b, "V MACHINE_ID"), 'L'), mustLogOn);
    // A wrong password logs off again; the password is an integer.
    EXPECT_EQ(Texts(Ask(a, "LOGON 517269"), 'L'), Lines{"LOG ON FAILED"});
    EXPECT_EQ(Texts(Ask(a, "V MACHINE_ID"), 'L'), mustLogOn);
    EXPECT_EQ(Texts(Ask(a, "LOGON 0517268"), 'L'), Lines{"LOG ON SUCCESSFUL"});
    EXPECT_EQ(Texts(Ask(a, "LOGOFF"), 'L'), Lines{"LOG OFF SUCCESSFUL"});
    EXPECT_EQ(Texts(Ask(a, "V MACHINE_ID"), 'L'), mustLogOn);
    // TCP1 has no mode variable: it never asks.
    EXPECT_EQ(Texts(Ask(admin, "V MACHINE_ID"), 'V'), Lines{"MACHINE_ID=0 (0 to 9999) ID"});
    EXPECT_EQ(Texts(Ask(admin, "LOGOFF"), 'L'), Lines{"LOG OFF SUCCESSFUL"});
    EXPECT_EQ(Texts(Ask(admin, "V MACHINE_ID"), 'V'), Lines{"MACHINE_ID=0 (0 to 9999) ID"});

    a.Close();
    b.Close();
    admin.Close();
    ASSERT_EQ(sim.Stop(), 0) << sim.Process().Errors();
    e2e::BootedSim again(sim.Process().Dir());
    BOOT(again);
    e2e::TcpClient c;
    ASSERT_TRUE(again.Connect(c, again.Ports().tcp2));
    EXPECT_EQ(Texts(Ask(c, "V TCP2_MODE2"), 'L'), mustLogOn);
    EXPECT_EQ(Texts(Ask(c, "LOGON 517268"), 'L'), Lines{"LOG ON SUCCESSFUL"});
    EXPECT_EQ(Texts(Ask(c, "V TCP2_MODE2"), 'V').at(0).rfind("TCP2_MODE2=" + secure + " ", 0), 0u);
}

TEST_F(Remote, VariablesListSetAndOutliveARestart) {
    BOOT(sim);
    e2e::TcpClient host;
    Connect(host, sim.Ports().tcp1);
    const Lines list = Texts(Ask(host, "V LIST"), 'V');
    const Lines expected = {
        "PHOTO_LAMP=58.0 56.0 61.0 (0.0 to 100.0) DegC",
        "O3_GEN_LAMP=48.0 46.0 51.0 (0.0 to 100.0) DegC",
        "O3_CONC_RANGE=500.0 (0.1 to 20000.0) PPB",
        "O3_PHOTO_BENCH_ONLY=ON (OFF or ON)",
        "STD_TEMP=25.0 (0.0 to 50.0) DegC",
        "STD_PRESS=29.92 (15.00 to 50.00) In-Hg",
        "CLOCK_ADJ=0 (-60 to 60) Sec/Day",
        "SERVICE_CLEAR=OFF (OFF or ON)",
        "TIME_SINCE_SVC=0.0 (0.0 to 500000.0) Hours",
        "SVC_INTERVAL=0 (0 to 100000) Hours",
    };
    EXPECT_EQ(list, expected);
    // Hidden variables come with "!" and "&".
    EXPECT_GT(Ask(host, "V LIST !").size(), list.size());
    EXPECT_EQ(Texts(Ask(host, "V LIST \"O3_SAMPLE\""), 'V'), Lines{});
    EXPECT_EQ(Texts(Ask(host, "V LIST \"O3_SAMPLE\" !"), 'V'),
              Lines{"O3_SAMPLE=1 (1 to 30) Samples"});

    const struct {
        const char* command;
        const char* reply;
    } cases[] = {
        {"V O3_SAMPLE", "O3_SAMPLE=1 (1 to 30) Samples"},
        {"V O3_SAMPLE=31", "O3_SAMPLE=1 (1 to 30) Samples"},
        {"V O3_SAMPLE=0", "O3_SAMPLE=1 (1 to 30) Samples"},
        {"V O3_SAMPLE=5", "O3_SAMPLE=5 (1 to 30) Samples"},
        {"V O3_SAMPLE=\"7\"", "O3_SAMPLE=5 (1 to 30) Samples"},
        {"V O3_SAMPLE", "O3_SAMPLE=5 (1 to 30) Samples"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Texts(Ask(host, c.command), 'V'), Lines{c.reply}) << c.command;

    host.Close();
    ASSERT_EQ(sim.Stop(), 0) << sim.Process().Errors();
    e2e::BootedSim again(sim.Process().Dir());
    BOOT(again);
    e2e::TcpClient next;
    ASSERT_TRUE(again.Connect(next, again.Ports().tcp1));
    EXPECT_EQ(Texts(Ask(next, "V O3_SAMPLE"), 'V'), Lines{"O3_SAMPLE=5 (1 to 30) Samples"});
    EXPECT_EQ(Texts(Ask(next, "V LIST"), 'V'), expected);
    // The storage was kept: only the reset itself is reported.
    EXPECT_EQ(Texts(Ask(next, "W LIST HEX"), 'W'), Lines{"0x00000004"});
}

TEST_F(Remote, WarningsAfterAFirstBootAndTheTestList) {
    BOOT(sim);
    e2e::TcpClient host;
    Connect(host, sim.Ports().tcp1);
    // The ports open before the start-up messages are raised: wait for them.
    for (int i = 0; i < 100 && Texts(Ask(host, "W LIST HEX"), 'W') == Lines{"0x00000000"}; ++i)
        std::this_thread::sleep_for(50ms);
    EXPECT_EQ(Texts(Ask(host, "W LIST HEX"), 'W'), Lines{"0x0000001c"});
    EXPECT_EQ(Texts(Ask(host, "W LIST"), 'W'),
              (Lines{"SYSTEM RESET", "DATA INITIALIZED", "CONFIG INITIALIZED"}));
    EXPECT_EQ(Ask(host, "W CLEAR ALL"), Lines{});
    EXPECT_EQ(Texts(Ask(host, "W LIST HEX"), 'W'), Lines{"0x00000000"});
    EXPECT_EQ(Texts(Ask(host, "W LIST"), 'W'), Lines{});

    const Lines names = Texts(Ask(host, "T LIST ALL NAMES"), 'T');
    ASSERT_EQ(names.size(), 29u);
    EXPECT_EQ(names.front(), "ACTCALFLOW");
    EXPECT_EQ(names.back(), "CLOCKTIME");
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 29u);
    for (const std::string& name : names)
        EXPECT_TRUE(std::regex_match(name, std::regex("[A-Z0-9_]+"))) << name;
}

TEST_F(Remote, SignalsFollowTheSimulatedBoard) {
    BOOT(sim);
    e2e::TcpClient host;
    Connect(host, sim.Ports().tcp1);
    const Lines signals = Texts(Ask(host, "D LIST"), 'D');
    ASSERT_GT(signals.size(), 24u);
    EXPECT_EQ(signals.front(), "CONTROL_IN_1=OFF");
    for (const std::string& s : signals)
        EXPECT_TRUE(std::regex_match(s, std::regex(R"([A-Z0-9_]+=(ON|OFF|-?\d+\.\d+ MV))"))) << s;
    for (const char* name : {"CONTROL_IN_12=", "CONTROL_OUT_1=", "VENT_VALVE=", "PHOTO_DET="}) {
        EXPECT_EQ(std::count_if(signals.begin(), signals.end(),
                                [&](const std::string& s) { return s.rfind(name, 0) == 0; }),
                  1)
            << name;
    }
    EXPECT_EQ(
        Texts(Ask(host, "D LIST \"CONTROL_IN_1*\""), 'D'),
        (Lines{"CONTROL_IN_1=OFF", "CONTROL_IN_10=OFF", "CONTROL_IN_11=OFF", "CONTROL_IN_12=OFF"}));

    // The contact inputs are active low: the board's input 0 going OFF is
    // CONTROL_IN_1 going ON. The simulator commands answer no prefix.
    EXPECT_EQ(Ask(host, "SIMRBD PRINT DIN 0"), Lines{"SIMRBD PRINT DIN 0 = ON"});
    EXPECT_EQ(Ask(host, "SIMRBD SET DIN 0 = OFF"), Lines{});
    EXPECT_EQ(Ask(host, "SIMRBD PRINT DIN 0"), Lines{"SIMRBD PRINT DIN 0 = OFF"});
    EXPECT_EQ(Texts(Ask(host, "D CONTROL_IN_1"), 'D'), Lines{"CONTROL_IN_1=ON"});
    EXPECT_EQ(Texts(Ask(host, "D CONTROL_IN_2"), 'D'), Lines{"CONTROL_IN_2=OFF"});
    EXPECT_EQ(Ask(host, "SIMRBD SET DIN 0 = ON"), Lines{});
    EXPECT_EQ(Texts(Ask(host, "D CONTROL_IN_1"), 'D'), Lines{"CONTROL_IN_1=OFF"});
    // CONTROL_IN_7 is the board's input 16.
    Ask(host, "SIMRBD SET DIN 16 = OFF");
    EXPECT_EQ(Texts(Ask(host, "D CONTROL_IN_7"), 'D'), Lines{"CONTROL_IN_7=ON"});
    // Without the signal browser an output keeps its value.
    EXPECT_EQ(Texts(Ask(host, "D VENT_VALVE=ON"), 'D'), Lines{"VENT_VALVE=OFF"});
}

TEST_F(Remote, SimulatorCommandsWorkBeforeLogon) {
    BOOT(sim);
    e2e::TcpClient admin, host;
    Connect(admin, sim.Ports().tcp1);
    Connect(host, sim.Ports().tcp2);
    const std::string mode = One(admin, "V TCP2_MODE2", 'V');
    ASSERT_EQ(mode.rfind("TCP2_MODE2=", 0), 0u) << mode;
    Ask(admin, "V TCP2_MODE2=" + std::to_string(std::stoul(mode.substr(11)) | 0x4u));
    ASSERT_EQ(Texts(Ask(host, "D CONTROL_IN_3"), 'L'), Lines{"MUST LOG ON"});
    EXPECT_EQ(Ask(host, "SIMRBD SET DIN 2 = OFF"), Lines{});
    EXPECT_EQ(Ask(host, "SIMRBD PRINT DIN 2"), Lines{"SIMRBD PRINT DIN 2 = OFF"});
    EXPECT_EQ(Texts(Ask(admin, "D CONTROL_IN_3"), 'D'), Lines{"CONTROL_IN_3=ON"});
    const Lines help = Ask(host, "SIMRBD HELP");
    EXPECT_FALSE(help.empty());
    for (const std::string& line : help)
        EXPECT_EQ(line.find("MUST LOG ON"), std::string::npos) << line;
}

TEST_F(Remote, PanelMirrorGivesTheTwoDisplayRows) {
    BOOT(sim);
    e2e::TcpClient host;
    Connect(host, sim.Ports().tcp1);
    // The protocols answer before the front panel has drawn its first
    // screen: the rows fill in one after the other.
    auto drawn = [](const Lines& rows) {
        return rows.size() == 2 && rows[0].find("SYSTEM RESET") != std::string::npos &&
               rows[1].find_first_not_of(' ') != std::string::npos;
    };
    Lines rows;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    do {
        rows = Texts(Ask(host, "/ K DISP"), 'K');
        if (rows.size() != 2 || drawn(rows)) break;
        std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < deadline);
    ASSERT_EQ(rows.size(), 2u);
    for (const std::string& row : rows) {
        EXPECT_EQ(row.size(), 40u) << row;
        EXPECT_NE(row.find_first_not_of(' '), std::string::npos) << "blank row";
    }
    // A first boot shows its system reset notice.
    EXPECT_NE(rows[0].find("SYSTEM RESET"), std::string::npos) << rows[0];
    EXPECT_EQ(Texts(Ask(host, "/ K DISP EXP"), 'K').size(), 2u);
    EXPECT_EQ(Ask(host, "/ K DISP EXTRA"), Lines{});
}

// COM1 on a pseudo-terminal: lines end at CR or LF however the bytes come,
// backspace and DEL edit, ESC aborts, and a flood neither crashes the
// program nor spoils the line after it.
TEST_F(Remote, Com1AssemblesAndEditsLines) {
    BOOT(sim, true);
    e2e::TerminalClient com1;
    ASSERT_TRUE(com1.Open(sim.Ports().com1)) << sim.Ports().com1;
    ASSERT_TRUE(e2e::SkipBootWarnings(com1));
    const Lines caps = {kCapsLine};
    std::string line;

    // In two pieces: the protocol sees one line.
    ASSERT_TRUE(com1.Send("INST"));
    std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(com1.Send("CAPS\r"));
    ASSERT_TRUE(com1.ReadLine(line));
    EXPECT_EQ(line, kCapsLine);

    const struct {
        const char* bytes;
        Lines reply;
    } cases[] = {
        {"INSTCAPS\n", caps},         {"INSTCAPS\r\n", caps}, // CR LF is one end of line
        {"INSTCAPX\bS\r", caps},      {"INSTCAPX\x7FS\r", caps},
        {"XX\b\b\bINSTCAPS\r", caps}, // more backspaces than characters
        {"JUNK\x1BINSTCAPS\r", caps}, {"INSTCAPS\x1B\r", {}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(com1.Send(c.bytes));
        ASSERT_TRUE(com1.Send("INSTID\r")); // the end marker here
        Lines got;
        while (com1.ReadLine(line, 15s) && line.rfind("[\"N480\"", 0) != 0)
            got.push_back(line);
        EXPECT_EQ(got, c.reply) << testing::PrintToString(std::string(c.bytes));
    }

    EXPECT_EQ(Ask(com1, "HELP").size(), 52u);
    EXPECT_EQ(Texts(Ask(com1, "V MACHINE_ID"), 'V'), Lines{"MACHINE_ID=0 (0 to 9999) ID"});

    ASSERT_TRUE(com1.Send(std::string(100 * 1024, 'A')));
    ASSERT_TRUE(com1.Send("\r"));
    EXPECT_EQ(Texts(Ask(com1, "V MACHINE_ID"), 'V'), Lines{"MACHINE_ID=0 (0 to 9999) ID"});
    EXPECT_TRUE(sim.Process().Running());
}

} // namespace
