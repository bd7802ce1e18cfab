// The front panel of the real program driven from a remote port: one key
// per "/ K" command, the display read back with "/ K DISP", the setup menus,
// a setup variable edited through VARS (behind an access code) and read
// back with V, the maintenance mode and the bench calibration's code.
#include "HostSession.h"
#include "PanelKeys.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

using namespace std::chrono_literals;
using e2e::Ask;
using e2e::ReplyHolds;
using e2e::Text;
using Lines = std::vector<std::string>;

namespace {

class FrontPanel : public ::testing::Test, protected e2e::PanelKeys {
protected:
    void SetUp() override {
        ASSERT_EQ(sim.Boot(false, Options()), "");
        ASSERT_TRUE(sim.Connect(host, sim.Ports().tcp1));
    }
    virtual std::vector<std::string> Options() const { return {}; }
    void TearDown() override {
        if (sim.Process().Running()) {
            EXPECT_EQ(sim.Stop(), 0) << sim.Process().Errors();
        }
    }
    e2e::LineStream& PanelHost() override { return host; }

    e2e::BootedSim sim;
    e2e::TcpClient host;
};

TEST_F(FrontPanel, SetupOpensThePrimarySetupMenu) {
    EXPECT_NE(WaitFor(1, "SETUP").find("SETUP"), std::string::npos);
    Key(7, 0, "PRIMARY SETUP MENU");
    EXPECT_EQ(WaitFor(1, " GAS  SEQ  CFG  CLK PASS MORE      EXIT "),
              " GAS  SEQ  CFG  CLK PASS MORE      EXIT ");
    Key(5, 0, "SECONDARY SETUP MENU");
    Key(7, 0, "PRIMARY SETUP MENU");
    Key(7, 1, " GEN STBY"); // back on the main screen
}

// SETUP, MORE, VARS; a user code (set to 12 here: the tens and units
// digits stepped), ENTR; NEXT twice to O3_CONC_RANGE (500.0 PPB, six digit
// keys "0 0 5 0 0 .0"); the third digit to 6; ENTR; out again.
TEST_F(FrontPanel, AVariableEditedThroughVarsReadsBackWithV) {
    ASSERT_EQ(Ask(host, "V USER_CODE_2=12").size(), 1u);
    Key(7, 0, "PRIMARY SETUP MENU");
    Key(5, 0, "SECONDARY SETUP MENU");
    Key(2, 0, "ENTER PASSWORD");
    Key(1, 0, "ENTER PASSWORD:10");
    Key(2, 0, "ENTER PASSWORD:11");
    Key(2, 0, "ENTER PASSWORD:12");
    Key(6, 0, "PHOTO_LAMP");
    Key(1, 0, "O3_GEN_LAMP");
    Key(1, 0, "2) O3_CONC_RANGE=500.0 PPB");
    Key(5, 0, "O3_CONC_RANGE:500.0 PPB");
    Key(2, 0, "O3_CONC_RANGE:600.0 PPB");
    Key(6, 0, "2) O3_CONC_RANGE=600.0 PPB");
    Key(7, 0, "SECONDARY SETUP MENU");
    Key(7, 0, "PRIMARY SETUP MENU");
    Key(7, 1, " GEN STBY");
    const Lines v = Ask(host, "V O3_CONC_RANGE");
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(Text(v[0]), "O3_CONC_RANGE=600.0 (0.1 to 20000.0) PPB");
}

// VARS with a wrong code (the prompt's 0) opens nothing.
TEST_F(FrontPanel, VarsRefusesAWrongCode) {
    Key(7, 0, "PRIMARY SETUP MENU");
    Key(5, 0, "SECONDARY SETUP MENU");
    Key(2, 0, "ENTER PASSWORD");
    Key(6, 0, "INVALID PASSWORD");
    Key(7, 0, "SECONDARY SETUP MENU"); // no browse: the menu again
}

// MNT is offered only with the software maintenance option; ON there sets
// the mode MAINT (shown once SETUP is left) and lights FAULT_LED, OFF ends
// it.
TEST_F(FrontPanel, TheMaintenanceMenuSetsTheMaintenanceMode) {
    Key(7, 0, "PRIMARY SETUP MENU");
    Key(5, 0, "SECONDARY SETUP MENU");
    EXPECT_EQ(WaitFor(1, "DIAG").find("MNT"), std::string::npos);
    Key(7, 0, "PRIMARY SETUP MENU");
    ASSERT_EQ(Ask(host, "V FACTORY_OPT=1024").size(), 1u);
    auto choose = [this](const char* from, int key, const char* to) {
        Key(5, 0, "SECONDARY SETUP MENU");
        EXPECT_NE(WaitFor(1, "MNT").find("MNT"), std::string::npos);
        Key(4, 0, std::string("MAINTENANCE MODE:") + from);
        Key(key, 0, std::string("MAINTENANCE MODE:") + to);
        Key(6, 0, "SECONDARY SETUP MENU");
        Key(7, 0, "PRIMARY SETUP MENU");
        Key(7, 1, " GEN STBY");
    };
    choose("OFF", 0, "ON");
    EXPECT_TRUE(ReplyHolds(host, "V MODE", "MAINT"));
    EXPECT_TRUE(ReplyHolds(host, "/ K LED", "FAULT_LED=1"));
    Key(7, 0, "PRIMARY SETUP MENU");
    choose("ON", 1, "OFF");
    EXPECT_TRUE(ReplyHolds(host, "V MODE", "STANDBY"));
}

// CLK, TIME: the hour stepped from 10 to 11 and accepted sets the
// instrument clock, which V CURR_TIME reads (the clock was set to 10:00:00
// just before, so the minute stays).
TEST_F(FrontPanel, TimeSetsTheInstrumentClock) {
    ASSERT_EQ(Ask(host, "V CURR_TIME=10:00").size(), 1u);
    Key(7, 0, "PRIMARY SETUP MENU");
    Key(3, 0, "TIME-OF-DAY CLOCK");
    Key(0, 0, "TIME:10:00");
    Key(1, 0, "TIME:11:00");
    Key(6, 0, "TIME-OF-DAY CLOCK");
    const Lines v = Ask(host, "V CURR_TIME");
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(Text(v[0]), "CURR_TIME=11:00 (00:00 to 23:59)");
}

// With its option (FACTORY_OPT 0x1000) the input MAINT_MODE is the
// maintenance switch: active (low), the mode is MAINT and FAULT_LED lit.
TEST_F(FrontPanel, TheMaintenanceSwitchHoldsTheMaintenanceMode) {
    ASSERT_EQ(Ask(host, "V FACTORY_OPT=4096").size(), 1u);
    Ask(host, "SIMKBD SET DIN 5 = OFF");
    EXPECT_TRUE(ReplyHolds(host, "V MODE", "MAINT"));
    EXPECT_TRUE(ReplyHolds(host, "/ K LED", "FAULT_LED=1"));
    Ask(host, "SIMKBD SET DIN 5 = ON");
    EXPECT_TRUE(ReplyHolds(host, "V MODE", "STANDBY"));
}

// With the photometer fitted: BCAL asks for BCAL_CODE (set to 1 here) and
// refuses the prompt's 0; CAL, ZERO starts the bench zero (mode BCAL ZERO);
// without a reading (no plant) the point is refused and O3_SLOPE stays.
TEST_F(FrontPanel, TheBenchCalibrationAsksForItsCodeAndRefusesAnInvalidPoint) {
    ASSERT_EQ(Ask(host, "V FACTORY_OPT=6").size(), 1u);
    ASSERT_EQ(Ask(host, "V BCAL_CODE=1").size(), 1u);
    Key(7, 0, "PRIMARY SETUP MENU");
    Key(0, 0, "SOURCE GAS CONFIG");
    Key(1, 0, "O3 GAS CONFIG");
    Key(2, 0, "O3 PHOTOMETER CONFIG");
    Key(0, 0, "ENTER PASSWORD:0");
    Key(6, 0, "INVALID PASSWORD");
    EXPECT_NE(WaitFor(0, "O3 PHOTOMETER CONFIG").find("CONFIG"), std::string::npos);
    Key(0, 0, "ENTER PASSWORD:0");
    Key(2, 0, "ENTER PASSWORD:1");
    Key(6, 0, "O3 PHOTOMETER BENCH CAL");
    Key(1, 0, "BENCH CAL:ZERO");
    Key(6, 1, "ZERO");
    EXPECT_TRUE(ReplyHolds(host, "V MODE", "BCAL ZERO"));
    Key(2, 0, "ARE YOU SURE?");
    Key(0, 0, "INVALID CONCENTRATION");
    const Lines v = Ask(host, "V O3_SLOPE");
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(Text(v[0]).substr(0, 14), "O3_SLOPE=1.000");
    EXPECT_NE(WaitFor(1, "ZERO").find("EXIT"), std::string::npos); // the loop's keys again
    Key(7, 0, "O3 PHOTOMETER BENCH CAL");
    EXPECT_TRUE(ReplyHolds(host, "V MODE", "SETUP"));
}

// SETUP, GAS, CYL, PRT1; EDIT the first entry; the gas key steps NONE,
// SO2, H2S, N2O to NO; the second digit to 5 gives 50.0 PPM; ENTR; EXIT
// stores the sources. After a restart the port still holds it: 400 PPB NO
// at 5.0 LPM takes 0.04 LPM of it (0.1 LPM controller) and 4.96 LPM of
// diluent (10 LPM).
TEST_F(FrontPanel, APortDefinedThroughTheGasMenuSurvivesARestart) {
    Key(7, 0, "PRIMARY SETUP MENU");
    Key(0, 0, "SOURCE GAS CONFIG");
    Key(0, 0, "CYLINDER GAS CONFIG");
    Key(0, 0, "1) NONE");
    EXPECT_EQ(WaitFor(1, "EDIT"), "           ADD      EDIT           EXIT ");
    Key(4, 0, "PORT1:NONE");
    for (const char* gas : {"SO2", "H2S", "N2O"})
        Key(5, 0, std::string("PORT1:0.0 PPM ") + gas);
    Key(5, 0, "PORT1:0.0 PPM NO");
    EXPECT_EQ(WaitFor(1, " PPM"), "  0    0    0   .0   PPM  NO  ENTR EXIT ");
    for (int i = 1; i <= 5; ++i)
        Key(1, 0, "PORT1:" + std::to_string(i) + "0.0 PPM NO");
    Key(6, 0, "1) 50.0 PPM NO");
    Key(7, 0, "STORING GAS CONFIG");
    EXPECT_NE(WaitFor(0, "CYLINDER GAS CONFIG").find("CYLINDER"), std::string::npos);
    Key(7, 0, "SOURCE GAS CONFIG");
    Key(7, 0, "PRIMARY SETUP MENU");
    Key(7, 1, " GEN STBY");
    host.Close();
    ASSERT_EQ(sim.Stop(), 0);

    e2e::BootedSim again(sim.Process().Dir());
    ASSERT_EQ(again.Boot(false, Options()), "");
    e2e::TcpClient after;
    ASSERT_TRUE(again.Connect(after, again.Ports().tcp1));
    Ask(after, "C GENERATE 400 PPB NO 5.0");
    EXPECT_TRUE(ReplyHolds(after, "D MFC_DRIVE_1", "MFC_DRIVE_1=2480.0 MV"));
    EXPECT_TRUE(ReplyHolds(after, "D MFC_DRIVE_2", "MFC_DRIVE_2=2000.0 MV"));
    EXPECT_EQ(again.Stop(), 0);
}

// SETUP, MORE, FLOW, STAT: the controllers' status lines; EDIT opens
// DIL1's properties, SET> to its slope, which is edited to 1.100 and stored.
// After a restart the slope is still 1.100. TARG edits TARGET_FLOW.
TEST_F(FrontPanel, FlowControllerPropertiesEditedThroughTheFlowMenuAreStored) {
    auto toFlowMenu = [this] {
        Key(7, 0, "PRIMARY SETUP MENU");
        Key(5, 0, "SECONDARY SETUP MENU");
        Key(1, 0, "FLOW MENU");
    };
    toFlowMenu();
    Key(1, 0, "DIL1 F=OFF");
    Key(5, 0, "DIL1 FLOW RANGE:10.000 LPM");
    Key(1, 0, "DIL1 SLOPE:1.000");
    Key(2, 0, "DIL1 SLOPE:1.000");
    Key(1, 0, "DIL1 SLOPE:1.100");
    Key(6, 0, "STORING MFC PROPERTIES");
    EXPECT_NE(WaitFor(0, "DIL1 SLOPE:1.100").find("SLOPE"), std::string::npos);
    Key(7, 0, "DIL1 F=OFF");
    Key(7, 0, "FLOW MENU");
    Key(0, 0, "TARGET_FLOW:2.00 LPM");
    Key(0, 0, "TARGET_FLOW:12.00 LPM");
    Key(6, 0, "FLOW MENU");
    const Lines v = Ask(host, "V TARGET_FLOW");
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(Text(v[0]).substr(0, 18), "TARGET_FLOW=12.00 ");
    host.Close();
    ASSERT_EQ(sim.Stop(), 0);

    e2e::BootedSim again(sim.Process().Dir());
    ASSERT_EQ(again.Boot(false, Options()), "");
    ASSERT_TRUE(again.Connect(host, again.Ports().tcp1));
    toFlowMenu();
    Key(1, 0, "DIL1 F=OFF");
    Key(5, 0, "DIL1 FLOW RANGE:10.000 LPM");
    Key(1, 0, "DIL1 SLOPE:1.100");
    EXPECT_EQ(again.Stop(), 0);
}

// With the ozone generator fitted, GAS offers O3: MODE edits O3_GEN_MODE
// (CNST to REF); ADJ holds the lamp at 2500 mV until EXIT, then the idle
// drive O3_DEF_DRIVE again.
TEST_F(FrontPanel, TheOzoneMenuEditsTheModeAndAdjustsTheLamp) {
    ASSERT_EQ(Ask(host, "V FACTORY_OPT=2").size(), 1u);
    Key(7, 0, "PRIMARY SETUP MENU");
    Key(0, 0, "SOURCE GAS CONFIG");
    EXPECT_EQ(WaitFor(1, "O3"), " CYL  O3  USER                     EXIT ");
    Key(1, 0, "O3 GAS CONFIG");
    Key(0, 0, "O3 GEN MODE:CNST");
    Key(1, 0, "O3 GEN MODE:REF");
    Key(6, 0, "O3 GAS CONFIG");
    const Lines v = Ask(host, "V O3_GEN_MODE");
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(Text(v[0]).substr(0, 15), "O3_GEN_MODE=REF");

    Key(1, 1, "EXIT");
    EXPECT_TRUE(ReplyHolds(host, "D O3_GEN_DRIVE", "O3_GEN_DRIVE=2500.0 MV"));
    Key(7, 0, "O3 GAS CONFIG");
    EXPECT_TRUE(ReplyHolds(host, "D O3_GEN_DRIVE", "O3_GEN_DRIVE=800.0 MV"));
    Key(7, 0, "SOURCE GAS CONFIG");
}

// GEN, AUTO: the target stays ZERO (no source holds a gas), ENTR; the
// total flow from 2.000 to 5.000 LPM, ENTR: zero air at 5 LPM flows. GEN,
// PURG: a purge at once.
TEST_F(FrontPanel, GenGeneratesTheEditedTargetAndPurgesAtOnce) {
    EXPECT_NE(WaitFor(1, " GEN").find("GEN"), std::string::npos);
    Key(2, 0, "GENERATE");
    Key(0, 0, "GENERATE:ZERO");
    Key(6, 0, "TOTAL FLOW:2.000 LPM");
    for (const char* flow : {"3.000", "4.000", "5.000"})
        Key(1, 0, std::string("TOTAL FLOW:") + flow + " LPM");
    Ask(host, "/ K 6 NODISP");
    EXPECT_TRUE(ReplyHolds(host, "D MFC_DRIVE_1", "MFC_DRIVE_1=2500.0 MV"));
    EXPECT_TRUE(ReplyHolds(host, "V MODE", "GENERATE"));
    EXPECT_NE(WaitFor(1, " GEN").find("GEN"), std::string::npos);

    Key(2, 0, "GENERATE");
    Ask(host, "/ K 2 NODISP");
    EXPECT_TRUE(ReplyHolds(host, "D PURGE_VALVE", "PURGE_VALVE=ON"));
}

// The check must be minus the sum of (key + 1): a wrong check or a key out
// of range presses nothing; a right one presses and shows the display.
TEST_F(FrontPanel, RemoteKeysTakeTheOptionalCheck) {
    EXPECT_NE(WaitFor(1, "SETUP").find("SETUP"), std::string::npos);
    EXPECT_EQ(Ask(host, "/ K 7, -7 NODISP"), Lines{});
    EXPECT_EQ(Ask(host, "/ K 8"), Lines{});
    EXPECT_EQ(Ask(host, "/ K 7, -8 NODISP"), Lines{});
    EXPECT_NE(WaitFor(0, "PRIMARY SETUP MENU").find("PRIMARY"), std::string::npos);
    EXPECT_EQ(Ask(host, "/ K 7, -8").size(), 2u); // EXIT, then the display
    EXPECT_EQ(WaitFor(1, " GEN STBY").find(" GEN STBY"), 10u);
}
// STBY on the main screen: a standby while gas flows.
TEST_F(FrontPanel, TheStandbyKeyEndsAGeneration) {
    auto mode = [this](const std::string& want) {
        std::string now;
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        do {
            const Lines v = Ask(host, "V MODE");
            now = v.size() == 1 ? Text(v[0]) : "";
            if (now == want) break;
            std::this_thread::sleep_for(20ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return now;
    };
    EXPECT_NE(WaitFor(1, "STBY").find("STBY"), std::string::npos);
    Ask(host, "C GENERATE ZERO 5.0");
    ASSERT_EQ(mode("GENERATE"), "GENERATE");
    Ask(host, "/ K 3 NODISP");
    EXPECT_EQ(mode("STANDBY"), "STANDBY");
}

// Display types 3 and 5: the front panel is the I2C display board. This
// host's I2C bus has no board (every transfer reports no device), yet the
// board's display window takes the text and the keys still work.
class I2CFrontPanel : public FrontPanel, public ::testing::WithParamInterface<const char*> {
protected:
    std::vector<std::string> Options() const override { return {"-d", GetParam()}; }
};

TEST_P(I2CFrontPanel, TheBoardsWindowShowsTheMenus) {
    EXPECT_NE(WaitFor(1, "SETUP").find("SETUP"), std::string::npos);
    Key(7, 0, "PRIMARY SETUP MENU");
    EXPECT_EQ(WaitFor(1, " GAS  SEQ  CFG  CLK PASS MORE      EXIT "),
              " GAS  SEQ  CFG  CLK PASS MORE      EXIT ");
    Key(7, 1, " GEN STBY");
}

INSTANTIATE_TEST_SUITE_P(DisplayTypes, I2CFrontPanel, ::testing::Values("3", "5"));

} // namespace
