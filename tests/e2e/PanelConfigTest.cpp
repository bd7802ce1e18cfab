// Configuration made on the front panel of the real program, one key per
// "/ K" command and the display read back with "/ K DISP": a sequence
// created in the sequence editor is listed by C PRINT and survives a
// restart; the COM1 mode and baud rate changed in the port menu read back
// with V.
#include "HostSession.h"
#include "PanelKeys.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

using namespace std::chrono_literals;
using e2e::Ask;
using e2e::Contains;
using e2e::Text;
using Lines = std::vector<std::string>;

namespace {

class PanelConfig : public ::testing::Test, protected e2e::PanelKeys {
protected:
    void TearDown() override {
        if (sim.Process().Running()) {
            EXPECT_EQ(sim.Stop(), 0) << sim.Process().Errors();
        }
    }
    void Boot(bool com1) {
        ASSERT_EQ(sim.Boot(com1), "");
        ASSERT_TRUE(sim.Connect(host, sim.Ports().tcp1));
    }
    e2e::LineStream& PanelHost() override { return host; }

    e2e::BootedSim sim;
    e2e::TcpClient host;
};

// SETUP, SEQ, EDIT; INS makes sequence "0" with one STANDBY step and opens
// its properties; the name's character steps to "1"; under STEPS a
// DURATION step of one minute goes in before the STANDBY step; EXIT
// stores the list.
TEST_F(PanelConfig, ASequenceMadeOnThePanelIsListedAndSurvivesARestart) {
    Boot(false);
    Key(7, 0, "PRIMARY SETUP MENU");
    Key(1, 0, "SEQUENCE CONFIGURATION");
    Key(0, 0, "END OF SEQUENCES");
    Key(3, 0, "NAME:0");
    Key(2, 0, "NAME:[0]");
    Key(4, 0, "NAME:[1]");
    Key(6, 0, "NAME:1");
    for (const char* line : {"REPEAT COUNT:1", "CC INPUT:DISABLED", "CC OUTPUT:DISABLED",
                             "TIMER ENABLE:DISABLED", "STEPS:1"})
        Key(1, 0, line);
    Key(2, 0, "1) STANDBY");
    Key(3, 0, "INSERT STEP:GENERATE");
    // NEXT through the offered types (they follow the factory options).
    std::string shown = "INSERT STEP:GENERATE";
    for (int i = 0; i < 10 && shown.find("DURATION") == std::string::npos; ++i) {
        Ask(host, "/ K 1 NODISP");
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        std::string now = shown;
        while (now == shown && std::chrono::steady_clock::now() < deadline)
            now = WaitFor(0, "INSERT STEP:");
        shown = now;
    }
    Key(6, 0, "DURATION:1.0 MIN");
    Key(6, 0, "1) DURATION");
    Key(7, 0, "STEPS:2");
    Key(7, 0, "1) SEQ 1, 2 STEPS");
    Key(7, 0, "STORING SEQUENCE DATABASE");
    EXPECT_NE(WaitFor(0, "SEQUENCE CONFIGURATION").find("SEQUENCE"), std::string::npos);
    Key(7, 0, "PRIMARY SETUP MENU");
    Key(7, 1, " GEN STBY");

    const Lines listing = Ask(host, "C PRINT");
    EXPECT_TRUE(Contains(listing, "PROPERTIES FOR SEQUENCE 1:")) << listing.size();
    EXPECT_TRUE(Contains(listing, "STEPS:             2"));
    host.Close();
    ASSERT_EQ(sim.Stop(), 0);

    e2e::BootedSim again(sim.Process().Dir());
    ASSERT_EQ(again.Boot(), "");
    e2e::TcpClient after;
    ASSERT_TRUE(again.Connect(after, again.Ports().tcp1));
    EXPECT_EQ(Ask(after, "C PRINT"), listing);
    EXPECT_EQ(again.Stop(), 0);
}

// SETUP, MORE, COMM, COM1: the mode's bit editor switches QUIET MODE on;
// the baud rate steps down one choice.
TEST_F(PanelConfig, AComOneModeAndBaudChangeReadsBackWithV) {
    Boot(true);
    Key(7, 0, "PRIMARY SETUP MENU");
    Key(5, 0, "SECONDARY SETUP MENU");
    Key(0, 0, "COMMUNICATIONS MENU");
    const int com1 = KeyOf("COM1");
    ASSERT_GE(com1, 0);
    EXPECT_GE(KeyOf("INET"), 0); // the network device exists
    Key(com1, 0, "COM1 MODE:256");
    Key(2, 0, "COM1 QUIET MODE:OFF");
    Key(2, 0, "COM1 QUIET MODE:ON");
    Key(6, 0, "COM1 MODE:257");
    Key(1, 0, "COM1 BAUD RATE:115200");
    Key(2, 0, "BAUD_RATE:115200");
    Key(0, 0, "BAUD_RATE:57600");
    Key(6, 0, "COM1 BAUD RATE:57600");
    Key(7, 0, "COMMUNICATIONS MENU");
    Key(7, 0, "SECONDARY SETUP MENU");
    Key(7, 0, "PRIMARY SETUP MENU");
    Key(7, 1, " GEN STBY");
    EXPECT_EQ(Text(Ask(host, "V RS232_MODE").at(0)), "RS232_MODE=257 (0 to 65535) BitFlag");
    EXPECT_EQ(Text(Ask(host, "V BAUD_RATE").at(0)).rfind("BAUD_RATE=57600", 0), 0u);
}

} // namespace
