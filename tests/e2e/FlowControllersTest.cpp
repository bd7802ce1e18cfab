// The flow controllers in the booted program: their flows and pressures
// are live test values of the message rotation, as the T command lists
// them, in the display form and in the bare remote form.
#include "HostSession.h"

#include <gtest/gtest.h>

#include <regex>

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
    EXPECT_TRUE(std::regex_match(tests[4], std::regex(R"(CAL PRES=(\d+\.\d|X+) PSIG)")))
        << tests[4];
    EXPECT_TRUE(std::regex_match(tests[5], std::regex(R"(DIL PRES=(\d+\.\d|X+) PSIG)")))
        << tests[5];
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(tests[i].find('%'), std::string::npos) << tests[i];

    const Lines compact = TestTexts(e2e::Ask(host, "T LIST COMPACT"));
    ASSERT_EQ(compact.size(), 1u);
    EXPECT_EQ(compact[0].rfind("ACTCALFLOW=0.0000,TARGCALFLOW=0.0000,ACTDILFLOW=0.000,"
                               "TARGDILFLOW=0.000,CALPRESS=",
                               0),
              0u)
        << compact[0];
}

} // namespace
