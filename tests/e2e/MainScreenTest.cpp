// The main screen of the real program, keys pressed with "/ K" and the
// display read with "/ K DISP": GEN, MAN submits a manual setting (announced
// on the main port) that the next start offers again; key 4 is blank until
// a sequence exists, then SEQ runs the chosen sequence.
#include "HostSession.h"
#include "PanelKeys.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

using namespace std::chrono_literals;
using e2e::Ask;
using Lines = std::vector<std::string>;

namespace {

class MainScreen : public ::testing::Test, protected e2e::PanelKeys {
protected:
    void SetUp() override {
        ASSERT_EQ(sim.Boot(true), "");
        ASSERT_TRUE(sim.Connect(host, sim.Ports().tcp1));
        ASSERT_TRUE(com1.Open(sim.Ports().com1));
    }
    void TearDown() override {
        if (sim.Process().Running()) {
            EXPECT_EQ(sim.Stop(), 0) << sim.Process().Errors();
        }
    }
    e2e::LineStream& PanelHost() override { return host; }

    // Asks until a reply line holds `text` (at most 10 s).
    bool ReplyHolds(const std::string& line, const std::string& text) {
        return e2e::ReplyHolds(host, line, text);
    }
    // GEN, MAN, the gas ZERO and no calibration gas flow: at the diluent flow.
    void OpenManualToDiluentFlow(const std::string& shown) {
        EXPECT_NE(WaitFor(1, " GEN STBY").find("GEN"), std::string::npos);
        Key(2, 0, "GENERATE");
        Key(1, 0, "CAL GAS TYPE:ZERO");
        Key(6, 0, "CAL GAS FLOW:0.0000 LPM");
        Key(6, 0, "DILUENT FLOW:" + shown);
    }
    // Reads the main port (COM1) until a line holds `text`.
    bool Announced(const std::string& text) { return e2e::ReadUntil(com1, text); }
    // The label of key 4 on the main screen (five columns).
    std::string FourthKey() { return WaitFor(1, " GEN STBY").substr(20, 5); }

    e2e::BootedSim sim;
    e2e::TcpClient host;
    e2e::TerminalClient com1;
};

// The diluent flow from 0 to 4 LPM: 4 LPM of the 10 LPM controller is
// 2000 mV. After a restart MAN starts from the stored 4 LPM.
TEST_F(MainScreen, GenManSubmitsAManualSettingThatARestartOffersAgain) {
    OpenManualToDiluentFlow("0.000 LPM");
    for (const char* flow : {"1.000", "2.000", "3.000", "4.000"})
        Key(1, 0, std::string("DILUENT FLOW:") + flow + " LPM");
    Ask(host, "/ K 6 NODISP");
    EXPECT_TRUE(Announced("MANUAL ZERO,OFF"));
    EXPECT_TRUE(ReplyHolds("V MODE", "MANUAL"));
    EXPECT_TRUE(ReplyHolds("D MFC_DRIVE_1", "MFC_DRIVE_1=2000.0 MV"));
    EXPECT_NE(WaitFor(1, " GEN STBY").find("GEN"), std::string::npos);
    host.Close();
    com1.Close();
    ASSERT_EQ(sim.Stop(), 0);

    e2e::BootedSim again(sim.Process().Dir());
    ASSERT_EQ(again.Boot(false), "");
    ASSERT_TRUE(again.Connect(host, again.Ports().tcp1));
    OpenManualToDiluentFlow("4.000 LPM");
    Key(7, 1, " GEN STBY"); // EXIT: nothing submitted
    EXPECT_TRUE(ReplyHolds("V MODE", "STANDBY"));
    host.Close();
    EXPECT_EQ(again.Stop(), 0);
}

TEST_F(MainScreen, KeyFourOffersTheSequencesOnlyOnceOneExists) {
    EXPECT_EQ(FourthKey(), "     ");
    Ask(host, "C GENERATE ZERO 5.0"); // one component: nothing to step
    EXPECT_TRUE(ReplyHolds("V MODE", "GENERATE"));
    EXPECT_EQ(FourthKey(), "     ");

    EXPECT_EQ(Ask(host, "SEQBEGIN NAME \"P\" STEPBEGIN PURGE DURATION 1.0 STEPEND SEQEND"),
              Lines{"New sequence configuration stored."});
    EXPECT_NE(WaitFor(1, " SEQ ").find(" SEQ "), std::string::npos);
    Key(4, 0, "EXECUTE SEQUENCE:P");
    Ask(host, "/ K 6 NODISP");
    EXPECT_TRUE(ReplyHolds("D PURGE_VALVE", "PURGE_VALVE=ON"));
}

} // namespace
