// The diagnostic tests that run other modules' procedures, and the test
// channel, on the booted program: TEST_OUTPUT carrying the chosen value with
// its test message, TCHN choosing it from the front panel, a host's O3GEN
// start ended by D EXIT, and MFC offering the automatic-calibration lines
// only to the factory code.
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

class DiagnosticModules : public ::testing::Test {
protected:
    void Boot(const std::vector<std::string>& extra = {}) {
        ASSERT_EQ(sim.Boot(false, extra), "");
        ASSERT_TRUE(sim.Connect(host, sim.Ports().tcp1));
    }
    // Asks `line` until its one reply is `want` (the program works on its
    // own schedule); the last reply.
    std::string SayUntil(const std::string& line, const std::string& want) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        std::string now;
        do {
            const Lines reply = Say(host, line);
            now = reply.size() == 1 ? reply[0] : "<" + std::to_string(reply.size()) + " lines>";
            if (now == want) break;
            std::this_thread::sleep_for(20ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return now;
    }
    std::string Row(int row) {
        const Lines rows = e2e::Display(host);
        return rows.size() == 2 ? rows[static_cast<size_t>(row)] : "";
    }
    // Presses `key`, then waits until row 0 shows `then`.
    void Key(int key, const std::string& then) {
        e2e::PressKey(host, key);
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        std::string now;
        while ((now = Row(0)).find(then) == std::string::npos &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        EXPECT_NE(now.find(then), std::string::npos) << "after key " << key << ": " << now;
    }
    void WaitRow(int row, const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        std::string now;
        while ((now = Row(row)).find(text) == std::string::npos &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        EXPECT_NE(now.find(text), std::string::npos) << now;
    }
    // SETUP, MORE, DIAG and the code, digit by digit (the prompt starts at 0).
    void EnterDiagnostics(const std::string& code) {
        Key(7, "PRIMARY SETUP MENU");
        Key(5, "SECONDARY SETUP MENU");
        Key(3, "ENTER PASSWORD:0");
        for (const auto& [key, shows] : e2e::CodeKeys(code))
            Key(key, shows);
        Key(6, "SIGNAL I/O");
    }

    e2e::BootedSim sim;
    e2e::TcpClient host;
};

// The regulator pressure as a fraction of 100 PSIG: the start-up input's
// 24.3 PSIG is 1215.3 mV of the output's 5000; the test message shows it
// while the choice stands and leaves the test list with NONE.
TEST_F(DiagnosticModules, TheTestChannelCarriesTheChosenValue) {
    Boot();
    EXPECT_EQ(Say(host, "T TESTCHAN"), Lines{"TEST=0.0 MV"});
    ASSERT_EQ(Say(host, "V FACTORY_OPT=1").size(), 1u); // the regulator's sensor (tube fitted)
    ASSERT_EQ(SayUntil("T REGPRESS", "REG PRES=24.3 PSIG"), "REG PRES=24.3 PSIG");
    ASSERT_EQ(Say(host, "V TEST_CHAN_ID=\"REGULATOR PRESSURE\"").size(), 1u);
    // Within one period of the task (5 s of instrument time).
    EXPECT_EQ(SayUntil("T TESTCHAN", "TEST=1215.3 MV"), "TEST=1215.3 MV");
    EXPECT_EQ(Say(host, "D TEST_OUTPUT"), Lines{"TEST_OUTPUT=1215.3 MV"});
    auto listed = [&] {
        for (const std::string& l : Say(host, "T LIST"))
            if (l.rfind("TEST=", 0) == 0) return true;
        return false;
    };
    EXPECT_TRUE(listed());
    ASSERT_EQ(Say(host, "V TEST_CHAN_ID=\"NONE\"").size(), 1u);
    EXPECT_FALSE(listed());
    EXPECT_EQ(SayUntil("D TEST_OUTPUT", "TEST_OUTPUT=0.0 MV"), "TEST_OUTPUT=0.0 MV");
}

// TCHN from the front panel (a user code): the choice edited with the
// prompt "TEST CHANNEL" and stored in TEST_CHAN_ID.
TEST_F(DiagnosticModules, TchnChoosesTheTestChannelFromTheFrontPanel) {
    Boot();
    EnterDiagnostics("929");
    for (const char* title :
         {"ANALOG OUTPUT", "ANALOG I/O CONFIGURATION", "MFC CONFIGURATION", "O3 GEN CALIBRATION",
          "PRESSURE CALIBRATION", "AUTO LEAK CHECK", "TEST CHAN OUTPUT"})
        Key(1, title); // no PHOTO FLOW SENSOR CAL without the photometer
    Key(5, "TEST CHANNEL:NONE");
    EXPECT_EQ(Say(host, "V MODE"), Lines{"DIAG TCHN"});
    for (const char* choice :
         {"O3 PHOTO MEAS", "O3 PHOTO REF", "O3 GEN REF", "REGULATOR PRESSURE", "SAMPLE PRESSURE",
          "SAMPLE FLOW", "SAMPLE TEMP", "PHOTO LAMP TEMP", "O3 LAMP TEMP", "CHASSIS TEMP"})
        Key(1, (std::string("TEST CHANNEL:") + choice).substr(0, 28)); // 40 columns
    Key(6, "TEST CHAN OUTPUT");
    const Lines chosen = Say(host, "V TEST_CHAN_ID");
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].rfind("TEST_CHAN_ID=CHASSIS TEMP ", 0), 0u) << chosen[0];
    // The box temperature, 25.0 degrees C of 70: about 1788 mV.
    EXPECT_EQ(SayUntil("T TESTCHAN", "TEST=1788.1 MV"), "TEST=1788.1 MV");
}

// A host's O3GEN runs the generator calibration itself; D EXIT cancels it
// and the instrument is in standby again.
TEST_F(DiagnosticModules, AHostsGeneratorCalibrationEndsWithDExit) {
    Boot();
    ASSERT_TRUE(host.Send("D ENTER O3GEN\r"));
    EXPECT_EQ(AwaitLine(host, "DIAGNOSTIC MODE"), "ENTER DIAGNOSTIC MODE");
    EXPECT_EQ(SayUntil("V MODE", "DIAG O3GEN"), "DIAG O3GEN");
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    std::string row;
    while ((row = Row(0)).find("O3 GEN CAL ") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    EXPECT_NE(row.find("% COMPLETE"), std::string::npos) << row;
    ASSERT_TRUE(host.Send("D EXIT\r"));
    EXPECT_EQ(AwaitLine(host, "DIAGNOSTIC MODE"), "EXIT DIAGNOSTIC MODE");
    EXPECT_EQ(SayUntil("V MODE", "STANDBY"), "STANDBY");
}

// "MFC CONFIGURATION" from DIAG: with automatic calibration on, its period
// is offered with the factory code, not with a user code.
TEST_F(DiagnosticModules, MfcOffersTheAutoCalSettingsToTheFactoryCode) {
    Boot();
    for (const char* code : {"474", "929"}) {
        SCOPED_TRACE(code);
        const bool factory = std::string(code) == "474";
        EnterDiagnostics(code);
        for (const char* title : {"ANALOG OUTPUT", "ANALOG I/O CONFIGURATION", "MFC CONFIGURATION"})
            Key(1, title);
        Key(5, "AUTO-CAL ENABLE:");
        EXPECT_EQ(Say(host, "V MODE"), Lines{"DIAG MFC"});
        if (factory) { // switched on (and stored) first
            Ask(host, "/ K 2 NODISP");
            WaitRow(1, "ENTR"); // the on/off editor's keys
            Key(0, "AUTO-CAL ENABLE:ON");
            Key(6, "STORING MFC PROPERTIES");
            WaitRow(1, "SET>"); // the list's keys again
        }
        Key(1, factory ? "AUTO-CAL PERIOD:" : "CALIBRATE NOW");
        Key(7, "MFC CONFIGURATION");
        Key(7, "SECONDARY SETUP MENU");
        Key(7, "PRIMARY SETUP MENU");
        Ask(host, "/ K 7 NODISP");
        EXPECT_EQ(SayUntil("V MODE", "STANDBY"), "STANDBY");
    }
}

} // namespace

namespace {

// PRESSURE CALIBRATION: each enabled sensor's actual pressure. DILUENT,
// reading 30.0 PSIG, takes 40.00 as its span; CAL GAS, whose transducer
// gives 300 mV (below 70 % of what 10 PSIG gives), refuses 11.11 and keeps
// its line.
TEST_F(DiagnosticModules, PcalSpansTheDiluentSensorAndRefusesADeadOne) {
    Boot();
    Ask(host, "SIMRBD SET AIN 2 = 25600"); // 1600 mV
    Ask(host, "SIMRBD SET AIN 3 = 4800");  // 300 mV
    EXPECT_EQ(SayUntil("T DILPRESS", "DIL PRES=30.0 PSIG"), "DIL PRES=30.0 PSIG");
    EXPECT_EQ(SayUntil("T CALPRESS", "CAL PRES=1.1 PSIG"), "CAL PRES=1.1 PSIG");
    EnterDiagnostics("929");
    for (const char* title : {"ANALOG OUTPUT", "ANALOG I/O CONFIGURATION", "MFC CONFIGURATION",
                              "O3 GEN CALIBRATION", "PRESSURE CALIBRATION"})
        Key(1, title);
    Key(5, "DILUENT PRESS:30.00 PSIG");
    EXPECT_EQ(Say(host, "D CYL_VALVE_1"), Lines{"CYL_VALVE_1=ON"}); // open meanwhile
    Key(0, "DILUENT PRESS:40.00 PSIG");
    Key(6, "CAL GAS PRESS:1.11 PSIG");
    Key(0, "CAL GAS PRESS:11.11 PSIG");
    Key(6, "PRESSURE CALIBRATION");
    EXPECT_EQ(Say(host, "T DILPRESS"), Lines{"DIL PRES=40.0 PSIG"});
    EXPECT_EQ(Say(host, "T CALPRESS"), Lines{"CAL PRES=1.1 PSIG"});
    EXPECT_EQ(Say(host, "D CYL_VALVE_1"), Lines{"CYL_VALVE_1=OFF"});
}

// PHOTOMETER STEP SUPPRESSION (the factory code): switched off, it is
// stored and still off after a restart.
TEST_F(DiagnosticModules, StepsuppStoresItsSettingForTheNextStart) {
    Boot({"--no-restart"});
    auto openSteps = [this] {
        EnterDiagnostics("474");
        for (const char* title :
             {"ANALOG OUTPUT", "ANALOG I/O CONFIGURATION", "MFC CONFIGURATION",
              "O3 GEN CALIBRATION", "PRESSURE CALIBRATION", "AUTO LEAK CHECK", "TEST CHAN OUTPUT",
              "BACKPRESSURE COMPENSATION", "PHOTOMETER STEP SUPPRESSION"})
            Key(1, title);
        Ask(host, "/ K 5 NODISP");
        WaitRow(1, "EDIT");
    };
    openSteps();
    EXPECT_NE(Row(0).find("STEP SUPPRESSION:ON"), std::string::npos) << Row(0);
    Ask(host, "/ K 2 NODISP");
    WaitRow(1, "ENTR");
    Key(0, "STEP SUPPRESSION:OFF");
    Key(6, "STORING PROPERTIES");
    WaitRow(1, "EDIT");
    const std::string dir = sim.Process().Dir();
    host.Close();
    ASSERT_EQ(sim.Stop(), 0);

    e2e::BootedSim again(dir);
    ASSERT_EQ(again.Boot(), "");
    ASSERT_TRUE(again.Connect(host, again.Ports().tcp1));
    openSteps();
    EXPECT_NE(Row(0).find("STEP SUPPRESSION:OFF"), std::string::npos) << Row(0);
    EXPECT_EQ(again.Stop(), 0);
}

} // namespace
