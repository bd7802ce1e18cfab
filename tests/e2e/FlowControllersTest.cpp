// The flow controllers in the booted program: their flows and pressures
// are live test values of the message rotation, as the T command lists
// them in the display form and in the bare remote form, and a pressure
// out of its limits while gas flows raises the pressure warning and puts
// the instrument into standby.
#include "HostSession.h"
#include "PanelKeys.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

namespace {

using e2e::Ask;
using e2e::ReplyHolds;
using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

// The text after the reply prefix ("T  352:21:03  0000  ").
Lines Texts(const Lines& lines) {
    static const std::regex prefix(R"([TWDV]  \d{3}:\d{2}:\d{2}  \d{4}  (.*))");
    Lines texts;
    for (const std::string& line : lines) {
        std::smatch m;
        texts.push_back(std::regex_match(line, m, prefix) ? m[1].str() : "<unprefixed> " + line);
    }
    return texts;
}

// Without the plant the inputs keep their start-up values.
TEST(FlowControllers, ABootedInstrumentListsItsFlowsAndPressures) {
    e2e::BootedSim sim;
    ASSERT_EQ(sim.Boot(false, {"--plant", "off"}), "");
    e2e::TcpClient host;
    ASSERT_TRUE(sim.Connect(host, sim.Ports().tcp1));

    const Lines tests = Texts(Ask(host, "T LIST"));
    ASSERT_GE(tests.size(), 6u);
    // At rest both controllers are off: their flows read zero with the
    // precision of their ranges; the sensors in front of them read the
    // start-up inputs of 1343.8 mV.
    EXPECT_EQ(Lines(tests.begin(), tests.begin() + 6),
              (Lines{"A-CAL=0.0000 LPM", "T-CAL=0.0000 LPM", "A-DIL=0.000 LPM", "T-DIL=0.000 LPM",
                     "CAL PRES=24.3 PSIG", "DIL PRES=24.3 PSIG"}));

    // 2625 mV on the diluent pressure input: halfway up the sensor's line.
    EXPECT_EQ(Ask(host, "SIMRBD SET AIN 2 = 42000"), Lines{});
    EXPECT_TRUE(ReplyHolds(host, "T DILPRESS", "DIL PRES=52.8 PSIG"));

    const Lines compact = Texts(Ask(host, "T LIST COMPACT"));
    ASSERT_EQ(compact.size(), 1u);
    EXPECT_EQ(compact[0].rfind("ACTCALFLOW=0.0000,TARGCALFLOW=0.0000,ACTDILFLOW=0.000,"
                               "TARGDILFLOW=0.000,CALPRESS=24.3,DILPRESS=52.8,",
                               0),
              0u)
        << compact[0];
}

// The status monitor checks the pressures every 10 s once the start-up
// minute is over; the third bad reading in a row raises the warning.
TEST(FlowControllers, ALostDiluentPressureStopsTheGeneration) {
    e2e::BootedSim sim;
    ASSERT_EQ(sim.Boot(false, {"--time-scale", "20"}), "");
    e2e::TcpClient host;
    ASSERT_TRUE(sim.Connect(host, sim.Ports().tcp1));

    EXPECT_TRUE(ReplyHolds(host, "V MODE", "STANDBY"));
    EXPECT_EQ(Ask(host, "C GENERATE ZERO 5.0"), Lines{});
    EXPECT_TRUE(ReplyHolds(host, "D MFC_DRIVE_1", "MFC_DRIVE_1=2500.0 MV"));
    EXPECT_EQ(Texts(Ask(host, "T TARGDILFLOW")), Lines{"T-DIL=5.000 LPM"});
    // The plant feeds the diluent at its supply pressure: within limits.
    const Lines dil = Texts(Ask(host, "T DILPRESS"));
    ASSERT_EQ(dil.size(), 1u);
    EXPECT_TRUE(std::regex_match(dil[0], std::regex(R"(DIL PRES=(1[5-9]|2\d|3[0-5])\.\d PSIG)")))
        << dil[0];

    // The supply fails: 250 mV is 0 PSIG, below MFC_PRESS_LIMIT's 15.
    EXPECT_EQ(Ask(host, "SIMRBD SET AIN 2 = 4000"), Lines{});
    EXPECT_TRUE(ReplyHolds(host, "W LIST", "MFC PRES WARNING", 30s));
    EXPECT_TRUE(ReplyHolds(host, "V MODE", "STANDBY"));
    EXPECT_TRUE(ReplyHolds(host, "D MFC_DRIVE_1", "MFC_DRIVE_1=0.0 MV"));
    EXPECT_TRUE(ReplyHolds(host, "D ST_PRESS_ALARM", "ST_PRESS_ALARM=ON"));
}

} // namespace
