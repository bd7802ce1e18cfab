// The analog calibration the status monitor runs two minutes after the
// start, as a host sees it: the D/A read-back and "ANALOG CAL WARNING".
#include "HostSession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <thread>

using namespace std::chrono_literals;
using e2e::Ask;

namespace {

constexpr size_t kPrefixLength = 20; // "W  ddd:hh:mm  0000  "
constexpr unsigned long kAnalogCalBit = 1ul << 24;

std::string One(e2e::LineStream& client, const std::string& line) {
    const std::vector<std::string> lines = Ask(client, line);
    return lines.size() == 1 && lines[0].size() > kPrefixLength ? lines[0].substr(kPrefixLength)
                                                                : std::string();
}

bool AnalogCalWarning(e2e::LineStream& host) {
    return (std::strtoul(One(host, "W LIST HEX").c_str(), nullptr, 16) & kAnalogCalBit) != 0;
}

// "DAC_CHAN_4=-0.2 MV": the read-back of TEST_OUTPUT, which stands at 0.
float ReadBack(e2e::LineStream& host) {
    const std::string text = One(host, "D DAC_CHAN_4");
    const size_t eq = text.find('=');
    return eq == std::string::npos ? NAN : std::strtof(text.c_str() + eq + 1, nullptr);
}

// Without the plant the read-back inputs stand still, so the D/A cannot
// calibrate; with it, a D/A offset within the 2 % limit is calibrated out
// and one beyond it raises the warning.
TEST(AnalogCalibration, OutcomeOfTheMonitorsRunWithTheStartupInputs) {
    struct Case {
        const char* plant;
        const char* dacOffset; // SIMPLANT parameter, mV
        bool warning;
    } cases[] = {
        {"off", nullptr, true},
        {"on", "50", false},
        {"on", "150", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.plant) + " " + (c.dacOffset ? c.dacOffset : ""));
        e2e::BootedSim sim;
        ASSERT_EQ(sim.Boot(false, {"--time-scale", "20", "--plant", c.plant}), "");
        e2e::TcpClient host;
        ASSERT_TRUE(sim.Connect(host, sim.Ports().tcp1));
        if (c.dacOffset) {
            Ask(host, std::string("SIMPLANT SET \"DAC.OFFSET\" = ") + c.dacOffset);
            const auto shown = std::chrono::steady_clock::now() + 5s;
            while (!(ReadBack(host) > 40.0f) && std::chrono::steady_clock::now() < shown)
                std::this_thread::sleep_for(50ms);
            ASSERT_GT(ReadBack(host), 40.0f); // before the first run
        }
        // The first run comes after two instrument minutes (6 s here); the
        // read-back settles to 0 once the calibration has taken the offset out.
        const auto deadline = std::chrono::steady_clock::now() + 40s;
        bool warned = false, corrected = false;
        while (std::chrono::steady_clock::now() < deadline && !warned && !corrected) {
            warned = AnalogCalWarning(host);
            corrected = c.dacOffset && std::fabs(ReadBack(host)) < 2.0f;
            std::this_thread::sleep_for(200ms);
        }
        EXPECT_EQ(warned, c.warning);
        if (c.warning) continue;
        EXPECT_TRUE(corrected) << ReadBack(host);
        // Passed: a later run finds both calibrated and raises nothing.
        std::this_thread::sleep_for(8s);
        EXPECT_FALSE(AnalogCalWarning(host));
    }
}

} // namespace
