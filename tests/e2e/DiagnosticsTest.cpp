// The diagnostic tests as a host sees them on the booted program: the list,
// the signal browser started and left remotely, the leak check on a fast
// clock, and the software maintenance mode refusing the service forms.
#include "HostSession.h"
#include "PanelKeys.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace std::chrono_literals;
using e2e::Ask;
using e2e::AwaitLine;
using e2e::Say;
using Lines = std::vector<std::string>;

namespace {

// Asks until the reply is `want` (at most 10 s); the last reply.
Lines SayUntil(e2e::LineStream& host, const std::string& line, const Lines& want) {
    Lines now;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    do {
        now = Say(host, line);
        if (now == want) break;
        std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return now;
}

TEST(Diagnostics, ListAndTheSignalBrowserStartedAndLeftRemotely) {
    e2e::BootedSim sim;
    ASSERT_EQ(sim.Boot(), "");
    e2e::TcpClient host;
    ASSERT_TRUE(sim.Connect(host, sim.Ports().tcp1));
    EXPECT_EQ(Say(host, "D LIST NAMES"), (Lines{"SIG", "O3GEN", "LEAK"}));
    // Outputs take values only while the browser runs.
    EXPECT_EQ(Say(host, "D VENT_VALVE=ON"), Lines{"VENT_VALVE=OFF"});
    // Not startable from a host, or no test at all: nothing.
    EXPECT_EQ(Say(host, "D ENTER HALT"), Lines{});
    EXPECT_EQ(Say(host, "D ENTER NOSUCH"), Lines{});
    // The front panel's task runs the test and announces it.
    ASSERT_TRUE(host.Send("D ENTER SIG\r"));
    EXPECT_EQ(AwaitLine(host, "DIAGNOSTIC MODE"), "ENTER DIAGNOSTIC MODE");
    // The browser starts just after the announcement, on the front panel's
    // task: the first setting may come before it.
    Lines vent;
    for (int i = 0; i < 100 && (vent = Say(host, "D VENT_VALVE=ON")) != Lines{"VENT_VALVE=ON"}; ++i)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(vent, Lines{"VENT_VALVE=ON"});
    // The mode follows the announcement on the front panel's task.
    Lines mode;
    for (int i = 0; i < 100 && (mode = Say(host, "V MODE")) != Lines{"DIAG I/O"}; ++i)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(mode, Lines{"DIAG I/O"});
    ASSERT_TRUE(host.Send("D EXIT\r"));
    EXPECT_EQ(AwaitLine(host, "DIAGNOSTIC MODE"), "EXIT DIAGNOSTIC MODE");
    EXPECT_EQ(Say(host, "D VENT_VALVE"), Lines{"VENT_VALVE=OFF"}); // its normal bank again
    EXPECT_EQ(Say(host, "V MODE"), Lines{"STANDBY"});
}

// 30.0 PSIG after the first minute; by the sixth 26.0 passes, 24.0 fails.
TEST(Diagnostics, LeakCheckOnAFastClock) {
    const struct {
        int endCounts;
        const char* result;
    } cases[] = {
        {22723, "LEAK CHECK PASSED 26.0 PSIG"},
        {21284, "LEAK CHECK FAILED 24.0 PSIG"},
    };
    for (const auto& c : cases) {
        e2e::BootedSim sim;
        ASSERT_EQ(sim.Boot(false, {"--time-scale", "40"}), "");
        e2e::TcpClient host;
        ASSERT_TRUE(sim.Connect(host, sim.Ports().tcp1));
        Ask(host, "SIMRBD SET AIN 2 = 25600");
        // The reading follows the input at the next sample.
        Lines pressure;
        for (int i = 0;
             i < 250 && (pressure = Say(host, "T DILPRESS")) != Lines{"DIL PRES=30.0 PSIG"}; ++i)
            std::this_thread::sleep_for(20ms);
        EXPECT_EQ(pressure, Lines{"DIL PRES=30.0 PSIG"});
        ASSERT_TRUE(host.Send("D ENTER LEAK\r"));
        EXPECT_EQ(AwaitLine(host, "BEGINNING LEAK CHECK"), "BEGINNING LEAK CHECK");
        // Two instrument minutes (3 s): held at 30.0 since the first.
        std::this_thread::sleep_for(3s);
        ASSERT_TRUE(host.Send("SIMRBD SET AIN 2 = " + std::to_string(c.endCounts) + "\r"));
        EXPECT_EQ(AwaitLine(host, "LEAK CHECK ", 30s), c.result);
        EXPECT_EQ(AwaitLine(host, "EXIT DIAGNOSTIC MODE"), "EXIT DIAGNOSTIC MODE");
        EXPECT_EQ(Say(host, "D VENT_VALVE"), Lines{"VENT_VALVE=OFF"});
    }
}

TEST(Diagnostics, SoftwareMaintenanceRefusesTheServiceForms) {
    e2e::BootedSim sim;
    ASSERT_EQ(sim.Boot(false, {"--no-restart"}), "");
    e2e::TcpClient host;
    ASSERT_TRUE(sim.Connect(host, sim.Ports().tcp1));
    // Without the factory option the flag stays off.
    EXPECT_EQ(Say(host, "V MAINT ON"), Lines{});
    EXPECT_EQ(Say(host, "V MODE"), Lines{"STANDBY"});
    Ask(host, "V FACTORY_OPT=1024");
    EXPECT_EQ(Say(host, "V MAINT ON"), Lines{});
    // The front panel's supervision shows it at once (woken by the flag).
    EXPECT_EQ(SayUntil(host, "V MODE", Lines{"MAINT"}), Lines{"MAINT"});
    const Lines leds = Say(host, "/ K LED");
    ASSERT_EQ(leds.size(), 1u);
    EXPECT_NE(leds[0].find("FAULT_LED=1"), std::string::npos) << leds[0];
    EXPECT_EQ(Say(host, "D ENTER SIG"), Lines{});
    EXPECT_EQ(Say(host, "D RESET 42"), Lines{});
    EXPECT_TRUE(host.Quiet(1s)); // no late "ENTER DIAGNOSTIC MODE" either
    EXPECT_TRUE(sim.Process().Running());
    // Off again: the reset goes through the board and ends the run.
    EXPECT_EQ(Say(host, "V MAINT OFF"), Lines{});
    EXPECT_EQ(SayUntil(host, "V MODE", Lines{"STANDBY"}), Lines{"STANDBY"});
    ASSERT_TRUE(host.Send("D RESET 42\r"));
    EXPECT_EQ(sim.Process().Wait(30s), 42);
}

} // namespace

namespace {

// SETUP, MORE, DIAG: the code prompt starts at 0, which is no code.
TEST(Diagnostics, TheFrontPanelEntryAsksForACodeAndRefusesAWrongOne) {
    e2e::BootedSim sim;
    ASSERT_EQ(sim.Boot(), "");
    e2e::TcpClient host;
    ASSERT_TRUE(sim.Connect(host, sim.Ports().tcp1));
    const struct {
        int key;
        const char* shows;
    } steps[] = {{7, "PRIMARY SETUP MENU"},
                 {5, "SECONDARY SETUP MENU"},
                 {3, "ENTER PASSWORD"},
                 {6, "INVALID PASSWORD"}};
    for (const auto& s : steps) {
        e2e::PressKey(host, s.key);
        EXPECT_NE(e2e::WaitFor(host, 0, s.shows).find(s.shows), std::string::npos) << s.shows;
    }
    EXPECT_NE(e2e::WaitFor(host, 0, "SECONDARY SETUP MENU").find("SECONDARY"), std::string::npos);
    EXPECT_EQ(Say(host, "V MODE"), Lines{"SETUP"}); // no diagnostic mode was entered
}

} // namespace
