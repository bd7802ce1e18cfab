// Setting the clock remotely re-arms the sequence timer: a start an hour
// ahead comes within a minute once the clock is moved to just before it.
#include "HostSession.h"
#include "PanelKeys.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using e2e::Ask;
using e2e::ReadUntil;
using Lines = std::vector<std::string>;

namespace {

// At 100 times real time the start armed from 09:00 would come after 37 s;
// set to 10:01 it comes after about a second.
TEST(SequenceTimer, SettingTheClockRearmsTheTimer) {
    e2e::BootedSim sim;
    ASSERT_EQ(sim.Boot(true, {"--time-scale", "100"}), "");
    e2e::TcpClient host;
    ASSERT_TRUE(sim.Connect(host, sim.Ports().tcp1));
    e2e::TerminalClient com1;
    ASSERT_TRUE(com1.Open(sim.Ports().com1));
    ASSERT_TRUE(e2e::SkipBootWarnings(com1));
    Ask(host, "V CURR_DATE=06/15/2026");
    Ask(host, "V CURR_TIME=09:00");
    EXPECT_EQ(Ask(host, "SEQBEGIN NAME \"T\" TIMER ENABLED TIMERSTART 06/15/2026 10:02 "
                        "TIMERDELTA 1:0:0 SEQEND"),
              Lines{"New sequence configuration stored."});
    Ask(host, "V CURR_TIME=10:01");
    EXPECT_TRUE(ReadUntil(com1, "SEQUENCE T, CYCLE 1 OF 1", 15s));
    EXPECT_EQ(sim.Stop(), 0);
}

} // namespace
