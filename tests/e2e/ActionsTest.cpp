// Actions and sequences in the real program as a host computer drives them:
// the C command over TCP and COM1, the mode, the outputs, the announcements
// on the main port (COM1), sequence upload and print across a restart, and
// a contact closure starting a sequence.
#include "HostSession.h"
#include "PanelKeys.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using e2e::Ask;
using e2e::Contains;
using e2e::ReadUntil;
using e2e::ReplyHolds;
using e2e::Text;
using Lines = std::vector<std::string>;

// Boots the simulated program for each test, sends it commands over TCP or COM1 and checks what
// can be seen from outside: replies, output states, the mode and the announcements on COM1. The
// fixture holds the running program, and the ports to connect to are read from it, so a test boots
// first and then opens its clients. Uploaded sequences are exercised through a contact closure and
// through the calendar timer, and one test starts a second program on the first one's directory to
// show that they were stored.
#define BOOT(booted, ...) ASSERT_EQ((booted).Boot(__VA_ARGS__), "")

namespace {

// Lines end in a carriage return except the last, so the sender has to add one before any further
// command. The restart test depends on several values here: the leading 1 in ccinput selects
// contact 1, repeatcount 2 gives the two announced cycles, "011" switches on output 2, and the
// closing standby sets the final mode.
const char* const kScript = "SEQLISTBEGIN\r"
                            "  seqbegin\r"
                            "    name \"CC\"\r"
                            "    repeatcount 2\r"
                            "    ccinput \"100000000000\"\r"
                            "    ccoutput disabled\r"
                            "    timer enabled\r"
                            "    timerstart 01/15/2026 06:30\r"
                            "    timerdelta 000:12:00\r"
                            "    stepbegin\r"
                            "      generate zero 5.000\r"
                            "      duration 0.01\r"
                            "      setccoutput \"011\"\r"
                            "      standby\r"
                            "    stepend\r"
                            "  seqend\r"
                            "seqlistend";

class Actions : public ::testing::Test {
protected:
    // Also runs when a fatal assertion has cut the test short. A test that has already stopped the
    // program itself is skipped here; otherwise a nonzero exit status fails the test and shows the
    // program's errors.
    void TearDown() override {
        if (sim.Process().Running()) {
            EXPECT_EQ(sim.Stop(), 0) << sim.Process().Errors();
        }
    }
    e2e::BootedSim sim;
};

TEST_F(Actions, TheCCommandDrivesTheGasPathAndTheModeFollows) {
    BOOT(sim, true);
    e2e::TcpClient host;
    ASSERT_TRUE(sim.Connect(host, sim.Ports().tcp1));
    e2e::TerminalClient com1;
    ASSERT_TRUE(com1.Open(sim.Ports().com1));

    EXPECT_TRUE(ReplyHolds(host, "V MODE", "STANDBY"));
    EXPECT_TRUE(Ask(host, "C GENERATE ZERO 5.0").empty());
    EXPECT_TRUE(ReadUntil(com1, "GENERATE ZERO,5.000 LPM")); // announced on the main port
    // 5 LPM gives 2500 mV, half of the 5000 mV that the purge below puts on both drives.
    EXPECT_TRUE(ReplyHolds(host, "D MFC_DRIVE_1", "MFC_DRIVE_1=2500.0 MV"));
    EXPECT_TRUE(ReplyHolds(host, "D MFC_DRIVE_2", "MFC_DRIVE_2=0.0 MV"));
    EXPECT_TRUE(ReplyHolds(host, "V MODE", "GENERATE"));

    Ask(host, "C PURGE");
    EXPECT_TRUE(ReplyHolds(host, "D PURGE_VALVE", "PURGE_VALVE=ON"));
    EXPECT_TRUE(ReplyHolds(host, "D MFC_DRIVE_1", "MFC_DRIVE_1=5000.0 MV"));
    EXPECT_TRUE(ReplyHolds(host, "D MFC_DRIVE_2", "MFC_DRIVE_2=5000.0 MV"));

    Ask(host, "C STANDBY");
    EXPECT_TRUE(ReplyHolds(host, "V MODE", "STANDBY"));
    for (const char* off : {"PURGE_VALVE", "GPT_VALVE", "O3_GEN_VALVE", "OUTPUT_VALVE_B",
                            "VENT_VALVE", "CYL_VALVE_1", "ST_CAL_ACTIVE"})
        EXPECT_TRUE(ReplyHolds(host, std::string("D ") + off, std::string(off) + "=OFF")) << off;
    EXPECT_TRUE(ReplyHolds(host, "D MFC_DRIVE_1", "MFC_DRIVE_1=0.0 MV"));

    // Character n of the pattern sets CONTROL_OUT_n, so this one switches on outputs 1 and 3,
    // which are indexes 0 and 2 in the list below.
    Ask(com1, "C SETCCOUTPUT \"101000000000\"");
    EXPECT_TRUE(ReplyHolds(host, "D CONTROL_OUT_3", "CONTROL_OUT_3=ON"));
    const Lines outs = Ask(host, "D LIST \"CONTROL_OUT_*\"");
    ASSERT_EQ(outs.size(), 12u);
    for (size_t i = 0; i < outs.size(); ++i)
        EXPECT_EQ(Text(outs[i]).find(i == 0 || i == 2 ? "=ON" : "=OFF") != std::string::npos, true)
            << outs[i];
    // Malformed or trailing arguments do nothing.
    Ask(host, "C GENERATE ZERO 5.0 extra");
    EXPECT_TRUE(ReplyHolds(host, "V MODE", "STANDBY"));
}

TEST_F(Actions, SequencesUploadPrintSurviveARestartAndStartOnAContact) {
    BOOT(sim, true);
    {
        e2e::TcpClient host;
        ASSERT_TRUE(sim.Connect(host, sim.Ports().tcp1));
        // The command right after the upload keeps its first token.
        EXPECT_EQ(Ask(host, std::string(kScript) + "\rC PRINT \"CC\"").front(),
                  "New sequence configuration stored.");
        // The rejected upload must leave the stored script alone, since the printout below still
        // expects CC's step.
        EXPECT_EQ(Ask(host, "SEQBEGIN NAME \"X\" REPEATCOUNT 101 SEQEND"),
                  (Lines{"1 errors encountered. Sequence configuration not modified.",
                         "Errors encountered at the following locations: 101"}));
    }
    e2e::TcpClient host;
    ASSERT_TRUE(sim.Connect(host, sim.Ports().tcp1));
    const Lines script = Ask(host, "C PRINT SCRIPT");
    ASSERT_GT(script.size(), 10u);
    // The upload spelled this keyword in capitals, so the printout is not an echo of the text
    // sent.
    EXPECT_EQ(script.front(), "seqlistbegin");
    EXPECT_TRUE(Contains(script, "      generate zero 5.000"));
    // The first run has to end before a second one starts on the same directory.
    ASSERT_EQ(sim.Stop(), 0);

    e2e::BootedSim again(sim.Process().Dir());
    ASSERT_EQ(again.Boot(true), "");
    e2e::TcpClient after;
    ASSERT_TRUE(again.Connect(after, again.Ports().tcp1));
    EXPECT_EQ(Ask(after, "C PRINT SCRIPT"), script);

    // Contact 1 closes (the inputs are active low): the sequence runs.
    e2e::TerminalClient com1;
    // Opened before the contact closes, so that the announcement of the first cycle is not missed.
    ASSERT_TRUE(com1.Open(again.Ports().com1));
    Ask(after, "SIMRBD SET DIN 0 = OFF");
    EXPECT_TRUE(ReadUntil(com1, "SEQUENCE CC, CYCLE 1 OF 2", 5s));
    EXPECT_TRUE(ReadUntil(com1, "SEQUENCE CC, CYCLE 2 OF 2"));
    EXPECT_TRUE(ReplyHolds(after, "D CONTROL_OUT_2", "CONTROL_OUT_2=ON"));
    EXPECT_TRUE(ReplyHolds(after, "V MODE", "STANDBY"));
    // TearDown only looks after the fixture's own program, so this second one is stopped and
    // checked here.
    EXPECT_EQ(again.Stop(), 0);
}

TEST_F(Actions, ACalendarTimerStartsItsSequenceAtItsTime) {
    BOOT(sim, true, {"--time-scale", "100"});
    e2e::TcpClient host;
    ASSERT_TRUE(sim.Connect(host, sim.Ports().tcp1));
    e2e::TerminalClient com1;
    ASSERT_TRUE(com1.Open(sim.Ports().com1));
    ASSERT_TRUE(e2e::SkipBootWarnings(com1));
    // The clock is set before the upload, which puts the 10:02 start two minutes ahead when the
    // timer is armed.
    Ask(host, "V CURR_DATE=06/15/2026");
    Ask(host, "V CURR_TIME=10:00");
    EXPECT_EQ(Ask(host, "SEQBEGIN NAME \"T\" TIMER ENABLED TIMERSTART 06/15/2026 10:02 "
                        "TIMERDELTA 1:0:0 SEQEND"),
              Lines{"New sequence configuration stored."});
    // Two instrument minutes (1.2 s here); nothing starts before.
    EXPECT_TRUE(com1.Quiet(500ms));
    // No REPEATCOUNT was given, so a single cycle is announced.
    EXPECT_TRUE(ReadUntil(com1, "SEQUENCE T, CYCLE 1 OF 1", 20s));
}

// The timer armed before the clock is set (a start every 30 days) picks its
// next start anew when the clock moves to two minutes before it.
TEST_F(Actions, SettingTheClockRearmsTheCalendarTimer) {
    BOOT(sim, true, {"--time-scale", "100"});
    e2e::TcpClient host;
    ASSERT_TRUE(sim.Connect(host, sim.Ports().tcp1));
    e2e::TerminalClient com1;
    ASSERT_TRUE(com1.Open(sim.Ports().com1));
    ASSERT_TRUE(e2e::SkipBootWarnings(com1));
    // Uploaded while the clock still has its boot setting; the order is the point of this test.
    EXPECT_EQ(Ask(host, "SEQBEGIN NAME \"T\" TIMER ENABLED TIMERSTART 06/15/2026 10:02 "
                        "TIMERDELTA 30:0:0 SEQEND"),
              Lines{"New sequence configuration stored."});
    Ask(host, "V CURR_DATE=06/15/2026");
    Ask(host, "V CURR_TIME=10:00");
    // A start left waiting for a full 30-day interval would take 7.2 real hours at this time
    // scale, far beyond the 20 s allowed.
    EXPECT_TRUE(ReadUntil(com1, "SEQUENCE T, CYCLE 1 OF 1", 20s));
}

} // namespace
