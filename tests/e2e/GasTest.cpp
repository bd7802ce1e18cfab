// The gas model and sources of the real program as a host sees them: the
// unit and gas listings, the pressures and temperatures of the start-up
// inputs in the test list, and the tube's values and oven once the factory
// option fits it. The plant is off: the inputs stay where the tests set them.
#include "HostSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

using namespace std::chrono_literals;
using e2e::Ask;
using Lines = std::vector<std::string>;

namespace {

// "T  352:21:03  0000  ": the family letter, the time and the id.
constexpr size_t kPrefixLength = 20;

Lines Texts(const Lines& lines) {
    Lines texts;
    for (const std::string& line : lines)
        texts.push_back(line.size() >= kPrefixLength ? line.substr(kPrefixLength) : line);
    return texts;
}

bool Has(const Lines& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

class GasProgram : public ::testing::Test {
protected:
    void TearDown() override {
        if (sim.Process().Running()) {
            EXPECT_EQ(sim.Stop(), 0) << sim.Process().Errors();
        }
    }
    // Asks until `done` holds for the replies (the program's clock is fast).
    Lines AskUntil(e2e::LineStream& c, const std::string& line,
                   const std::function<bool(const Lines&)>& done) {
        Lines texts;
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        do {
            texts = Texts(Ask(c, line));
            if (done(texts)) break;
            std::this_thread::sleep_for(50ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return texts;
    }

    e2e::BootedSim sim;
};

TEST_F(GasProgram, UnitAndGasListingsAsAHostSeesThem) {
    ASSERT_EQ(sim.Boot(false, {"--time-scale", "10", "--plant", "off"}), "");
    e2e::TcpClient host;
    ASSERT_TRUE(sim.Connect(host, sim.Ports().tcp1));
    const Lines units = {
        "GASUNITBEGIN",
        "GASUNIT \"FRAC\" 0x012b 4",
        "GASUNIT \"PCT\" 0x00cc 3",
        "GASUNIT \"WT%\" 0x00e1 2",
        "GASUNIT \"PPT\" 0x00ce 2",
        "GASUNIT \"PPM\" 0x00c9 1",
        "GASUNIT \"PPMW\" 0x00dc 1",
        "GASUNIT \"PPHM\" 0x00dd 0",
        "GASUNIT \"PPB\" 0x00c8 0",
        "GASUNIT \"GM3\" 0x00e2 1",
        "GASUNIT \"MGM\" 0x00cb 1",
        "GASUNIT \"UGM\" 0x00ca 0",
        "GASUNIT \"NGM\" 0x00cd 1",
        "GASUNITEND",
    };
    EXPECT_EQ(Ask(host, "GETUNITNAMES"), units);
    const Lines gases = {
        "GASNAMEBEGIN",
        "GASNAME \"NONE\" 0x00c7 28.890188 1.000",
        "GASNAME \"ZERO\" 0x0064 28.890188 1.000",
        "GASNAME \"O2\" 0x0086 31.998800 1.000",
        "GASNAME \"O3\" 0x0065 47.998199 1.000",
        "GASNAME \"SO2\" 0x0066 64.063797 1.000",
        "GASNAME \"H2S\" 0x007a 34.080879 1.000",
        "GASNAME \"N2O\" 0x0083 44.012798 1.000",
        "GASNAME \"NO\" 0x0067 30.006100 1.000",
        "GASNAME \"NO2\" 0x0068 46.005501 1.000",
        "GASNAME \"NOX\" 0x0078 42.005650 1.000",
        "GASNAME \"NOY\" 0x008c 42.005650 1.000",
        "GASNAME \"NH3\" 0x0079 17.030519 1.000",
        "GASNAME \"CO\" 0x0069 28.010099 1.000",
        "GASNAME \"CO2\" 0x0085 44.009499 1.000",
        "GASNAME \"HC\" 0x006a 28.890188 1.000",
        "GASNAME \"USR1\" 0x006b 28.890188 1.000",
        "GASNAME \"USR2\" 0x006c 28.890188 1.000",
        "GASNAME \"USR3\" 0x006d 28.890188 1.000",
        "GASNAME \"USR4\" 0x006e 28.890188 1.000",
        "GASNAMEEND",
    };
    EXPECT_EQ(Ask(host, "GETGASNAMES"), gases);
    // Addressed to another instrument: no listing.
    EXPECT_EQ(Ask(host, "GETGASNAMES 12"), Lines{});
}

TEST_F(GasProgram, TheTestListReadsTheStartupPressuresAndTheTubeOnceFitted) {
    ASSERT_EQ(sim.Boot(false, {"--time-scale", "10", "--plant", "off"}), "");
    e2e::TcpClient host;
    ASSERT_TRUE(sim.Connect(host, sim.Ports().tcp1));
    const Lines atRest = Texts(Ask(host, "T LIST"));
    EXPECT_TRUE(Has(atRest, "CAL PRES=24.3 PSIG")) << ::testing::PrintToString(atRest);
    EXPECT_TRUE(Has(atRest, "DIL PRES=24.3 PSIG"));
    EXPECT_FALSE(Has(atRest, "REG PRES=24.3 PSIG")); // no regulator without the options
    for (const std::string& line : atRest)
        EXPECT_EQ(line.find("%0."), std::string::npos) << line;

    ASSERT_EQ(Texts(Ask(host, "V FACTORY_OPT=1")),
              Lines{"FACTORY_OPT=1 (0 to 2147483647) BitFlag"});
    const Lines fitted = AskUntil(host, "T LIST", [](const Lines& t) {
        return Has(t, "REG PRES=24.3 PSIG") && Has(t, "PERM FLW=0.1050 LPM");
    });
    EXPECT_TRUE(Has(fitted, "REG PRES=24.3 PSIG")) << ::testing::PrintToString(fitted);
    EXPECT_TRUE(Has(fitted, "PERM FLW=0.1050 LPM"));
    for (const std::string& line : fitted)
        EXPECT_EQ(line.find("%0."), std::string::npos) << line;

    ASSERT_EQ(Texts(Ask(host, "V FACTORY_OPT=0")),
              Lines{"FACTORY_OPT=0 (0 to 2147483647) BitFlag"});
    const Lines withdrawn = Texts(Ask(host, "T LIST"));
    EXPECT_FALSE(Has(withdrawn, "REG PRES=24.3 PSIG"));
    EXPECT_FALSE(Has(withdrawn, "PERM FLW=0.1050 LPM"));
}

// With the tube fitted, "PermTempCont1" heats while PERM_TEMP_1 reads below
// PERM_SET1 and stops at or above it; without the tube it stays off.
TEST_F(GasProgram, TheOvenControllerDrivesItsHeaterFromItsInputAgainstItsSetPoint) {
    ASSERT_EQ(sim.Boot(false, {"--time-scale", "10", "--plant", "off"}), "");
    e2e::TcpClient host;
    ASSERT_TRUE(sim.Connect(host, sim.Ports().tcp1));
    const auto heater = [](const char* state) {
        return [state](const Lines& t) { return t == Lines{std::string("PERM_HTR_1=") + state}; };
    };
    Ask(host, "SIMRBD SET AIN 20 = 30000"); // about 39 C
    std::this_thread::sleep_for(300ms);     // three polls of the instrument
    EXPECT_EQ(Texts(Ask(host, "D PERM_HTR_1")), Lines{"PERM_HTR_1=OFF"}); // no tube

    Ask(host, "V FACTORY_OPT=1");
    EXPECT_EQ(AskUntil(host, "D PERM_HTR_1", heater("ON")), Lines{"PERM_HTR_1=ON"});
    const Lines heating = Texts(Ask(host, "T LIST"));
    EXPECT_TRUE(std::any_of(heating.begin(), heating.end(), [](const std::string& l) {
        return l.starts_with("PERM1 TMP=39.");
    })) << ::testing::PrintToString(heating);

    Ask(host, "SIMRBD SET AIN 20 = 38500"); // the start-up 50.4 C, above 50.0
    EXPECT_EQ(AskUntil(host, "D PERM_HTR_1", heater("OFF")), Lines{"PERM_HTR_1=OFF"});
    Ask(host, "V PERM_SET1=60.0");
    EXPECT_EQ(AskUntil(host, "D PERM_HTR_1", heater("ON")), Lines{"PERM_HTR_1=ON"});

    Ask(host, "V FACTORY_OPT=0"); // switched off: heater off, value withdrawn
    EXPECT_EQ(AskUntil(host, "D PERM_HTR_1", heater("OFF")), Lines{"PERM_HTR_1=OFF"});
    const Lines off = AskUntil(host, "T LIST", [](const Lines& t) {
        return std::none_of(t.begin(), t.end(),
                            [](const std::string& l) { return l.starts_with("PERM1 TMP="); });
    });
    for (const std::string& line : off)
        EXPECT_FALSE(line.starts_with("PERM1 TMP=")) << line;
}

// The status monitor supervises the regulator pressure once the start-up
// notice is over: with the tube fitted and the regulator at 5 PSIG (below
// REG_PRESS_LIM's band), "REGULATR PRES WARN" is raised.
TEST_F(GasProgram, TheStatusMonitorWarnsOfALowRegulatorPressure) {
    ASSERT_EQ(sim.Boot(false, {"--time-scale", "50", "--plant", "off"}), "");
    e2e::TcpClient host;
    ASSERT_TRUE(sim.Connect(host, sim.Ports().tcp1));
    Ask(host, "V FACTORY_OPT=1");
    Ask(host, "SIMRBD SET AIN 5 = 7600"); // 475 mV: 5.0 PSIG
    EXPECT_TRUE(
        Has(AskUntil(host, "T LIST", [](const Lines& t) { return Has(t, "REG PRES=5.0 PSIG"); }),
            "REG PRES=5.0 PSIG"));
    const auto warned = [](const Lines& t) { return Has(t, "REGULATR PRES WARN"); };
    EXPECT_TRUE(warned(AskUntil(host, "W LIST", warned)));
}

} // namespace
