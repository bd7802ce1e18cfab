// The flow controllers in the booted program: their flows and pressures
// are live test values of the message rotation, as the T command lists
// them, in the display form and in the bare remote form.
#include "HostSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

namespace {

using Lines = std::vector<std::string>;

// The text after the reply prefix ("T  352:21:03  0000  ").
Lines TestTexts(const Lines& lines) {
    static const std::regex prefix(R"(T  \d{3}:\d{2}:\d{2}  \d{4}  (.*))");
    Lines texts;
    for (const std::string& line : lines) {
        std::smatch m;
        texts.push_back(std::regex_match(line, m, prefix) ? m[1].str() : "<unprefixed> " + line);
    }
    return texts;
}

TEST(FlowControllers, ABootedInstrumentListsItsFlowsAndPressures) {
    e2e::BootedSim sim;
    ASSERT_EQ(sim.Boot(), "");
    e2e::TcpClient host;
    ASSERT_TRUE(sim.Connect(host, sim.Ports().tcp1));

    const Lines tests = TestTexts(e2e::Ask(host, "T LIST"));
    ASSERT_GE(tests.size(), 6u);
    // At rest both controllers are off: their flows read zero with the
    // precision of their ranges.
    EXPECT_EQ(
        Lines(tests.begin(), tests.begin() + 4),
        (Lines{"A-CAL=0.0000 LPM", "T-CAL=0.0000 LPM", "A-DIL=0.000 LPM", "T-DIL=0.000 LPM"}));
    // The sensors in front of them read the start-up inputs: 1343.8 mV.
    EXPECT_EQ(tests[4], "CAL PRES=24.3 PSIG");
    EXPECT_EQ(tests[5], "DIL PRES=24.3 PSIG");
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(tests[i].find('%'), std::string::npos) << tests[i];

    // 2625 mV on the diluent pressure input: halfway up the sensor's line.
    EXPECT_EQ(e2e::Ask(host, "SIMRBD SET AIN 2 = 42000"), Lines{});
    std::string dil;
    for (int i = 0; i < 100 && dil != "DIL PRES=52.8 PSIG"; ++i) {
        const Lines now = TestTexts(e2e::Ask(host, "T LIST"));
        dil = now.size() > 5 ? now[5] : "";
        if (dil != "DIL PRES=52.8 PSIG") std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(dil, "DIL PRES=52.8 PSIG");

    const Lines compact = TestTexts(e2e::Ask(host, "T LIST COMPACT"));
    ASSERT_EQ(compact.size(), 1u);
    EXPECT_EQ(compact[0].rfind("ACTCALFLOW=0.0000,TARGCALFLOW=0.0000,ACTDILFLOW=0.000,"
                               "TARGDILFLOW=0.000,CALPRESS=24.3,DILPRESS=52.8,",
                               0),
              0u)
        << compact[0];
}

} // namespace
