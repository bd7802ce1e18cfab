// The status outputs, the box-temperature supervision, the warning echo on
// COM1 and the test messages as a host sees them on the booted program.
#include "HostSession.h"

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;
using e2e::Ask;
using Lines = std::vector<std::string>;

#define BOOT(booted, ...) ASSERT_EQ((booted).Boot(__VA_ARGS__), "")

namespace {

constexpr size_t kPrefixLength = 20; // "D  ddd:hh:mm  0000  "

std::string One(e2e::LineStream& client, const std::string& line) {
    const Lines lines = Ask(client, line);
    return lines.size() == 1 && lines[0].size() > kPrefixLength
               ? lines[0].substr(kPrefixLength)
               : "<" + std::to_string(lines.size()) + " lines>";
}

// Asks `line` until the answer is `want` (or 30 s pass); the last answer.
std::string AskUntil(e2e::LineStream& client, const std::string& line, const std::string& want) {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while ((got = One(client, line)) != want && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(100ms);
    return got;
}

// The lines COM1 prints until `text` comes (or 10 s of silence).
bool Com1Shows(e2e::LineStream& com1, const std::string& text) {
    std::string line;
    while (com1.ReadLine(line, 10s))
        if (line.find(text) != std::string::npos) return true;
    return false;
}

TEST(StatusOnTheBoard, WarningsAreEchoedOnCom1UnlessQuietAndTestsShowLiveValues) {
    e2e::BootedSim sim;
    BOOT(sim, true);
    e2e::TerminalClient com1;
    ASSERT_TRUE(com1.Open(sim.Ports().com1));
    e2e::TcpClient host;
    ASSERT_TRUE(sim.Connect(host, sim.Ports().tcp1));
    // The boot's own warning was echoed before anyone listened; a new one
    // is echoed as it comes.
    EXPECT_EQ(Ask(host, "W SET WDRYERSERVICE"), Lines{});
    EXPECT_TRUE(Com1Shows(com1, "DRYER"));
    // QUIET MODE on COM1 stops the echo.
    EXPECT_EQ(One(host, "V RS232_MODE=257").rfind("RS232_MODE=257", 0), 0u);
    EXPECT_EQ(Ask(host, "W CLEAR WDRYERSERVICE"), Lines{});
    EXPECT_EQ(Ask(host, "W SET WDRYERSERVICE"), Lines{});
    EXPECT_TRUE(com1.Quiet(1500ms));

    // The box temperature test shows BOX_TEMP in degrees (its start-up
    // 1250 mV read through the box sensor's conversion); the tests whose owners are
    // not in this build show the missing value, the clock the time.
    ASSERT_EQ(One(host, "D BOX_TEMP"), "BOX_TEMP=1250.0 MV");
    const struct {
        const char* test;
        std::string shown;
    } cases[] = {
        {"T BOXTEMP", "BOX TMP=25.0 C"},
        {"T PHOTOMEAS", "PH MEAS=XXXX MV"},
        {"T TESTCHAN", "TEST=0.0 MV"}, // TEST_OUTPUT, at 0 while NONE is chosen
    };
    for (const auto& c : cases)
        EXPECT_EQ(One(host, c.test), c.shown) << c.test;
    // The cal-gas pressure has its owner: it shows the transducer's reading.
    const std::string cal = One(host, "T CALPRESS");
    EXPECT_EQ(cal.rfind("CAL PRES=", 0), 0u) << cal;
    EXPECT_EQ(cal.find_first_of("X%"), std::string::npos) << cal;
    const std::string clock = One(host, "T CLOCKTIME");
    EXPECT_EQ(clock.rfind("TIME=", 0), 0u) << clock;
    EXPECT_EQ(clock.size(), 13u) << clock; // TIME=hh:mm:ss
}

// On a second start the system-reset notice is withdrawn after a minute:
// ST_SYSTEM_OK goes on; a box temperature out of its band sets the alarm.
TEST(StatusOnTheBoard, StatusOutputsFollowTheFlags) {
    e2e::BootedSim first;
    BOOT(first);
    ASSERT_EQ(first.Stop(), 0);
    e2e::BootedSim sim(first.Process().Dir());
    BOOT(sim, false, {"--time-scale", "30"});
    e2e::TcpClient host;
    ASSERT_TRUE(sim.Connect(host, sim.Ports().tcp1));
    EXPECT_EQ(AskUntil(host, "D ST_SYSTEM_OK", "ST_SYSTEM_OK=ON"), "ST_SYSTEM_OK=ON");
    EXPECT_EQ(One(host, "D ST_TEMP_ALARM"), "ST_TEMP_ALARM=OFF");
    EXPECT_EQ(One(host, "V BOX_SET=25.0 40.0 45.0").rfind("BOX_SET=25.0 40.0 45.0", 0), 0u);
    EXPECT_EQ(AskUntil(host, "D ST_TEMP_ALARM", "ST_TEMP_ALARM=ON"), "ST_TEMP_ALARM=ON");
    EXPECT_EQ(One(host, "D ST_SYSTEM_OK"), "ST_SYSTEM_OK=OFF");
}

} // namespace
