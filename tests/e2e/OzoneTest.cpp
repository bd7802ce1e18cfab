// The photometer of the real program: detector counts set on the simulated
// board become the actual ozone of a generation, and D PHOTOSTAT reports the
// reference readings it judged.
#include "HostSession.h"

#include <gtest/gtest.h>

#include <cmath>

#include <cstdlib>
#include <thread>

using namespace std::chrono_literals;
using e2e::Ask;

namespace {

// The number after "=" in a test value's text (NaN when none).
float ValueOf(const std::string& text) {
    const size_t eq = text.find('=');
    if (eq == std::string::npos) return NAN;
    char* end = nullptr;
    const float v = std::strtof(text.c_str() + eq + 1, &end);
    return end == text.c_str() + eq + 1 ? NAN : v;
}

// The text after the reply prefix of the first line, or "".
std::string Text(const std::vector<std::string>& lines) {
    if (lines.empty() || lines[0].size() < 20) return "";
    return lines[0].substr(20);
}

TEST(Ozone, PhotometerTurnsSimulatedCountsIntoAConcentration) {
    e2e::BootedSim sim;
    ASSERT_EQ(sim.Boot(false, {"--time-scale", "20", "--plant", "off"}), "");
    e2e::TcpClient host;
    ASSERT_TRUE(sim.Connect(host, sim.Ports().tcp1));
    // 16 counts per mV: reference 4000 mV, measure 3600 mV (T = 0.9).
    Ask(host, "SIMRBD SET AIN 28 = 64000");
    Ask(host, "SIMRBD SET AIN 0 = 57600");
    Ask(host, "V O3_DWELL=0.1");
    Ask(host, "V O3_PHOTO_BENCH_ONLY=OFF"); // the photometer measures CNST generations too
    ASSERT_EQ(Text(Ask(host, "V FACTORY_OPT=38")).rfind("FACTORY_OPT=38", 0), 0u);
    // A generation of ozone makes the photometer measure the output; its
    // actual value is the photometer's reported concentration.
    Ask(host, "C GENERATE 400 PPB O3 5.0");
    // T = 0.9 is 8283.6 PPB at 0 degrees C and 29.92 in-Hg; the cell's
    // temperature and pressure (what the simulated inputs read) correct it.
    std::string shown;
    float expected = NAN;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
        shown = Text(Ask(host, "T ACTO3"));
        const float kelvin = ValueOf(Text(Ask(host, "T PHOTOSTEMP"))) + 273.15f;
        const float inHg = ValueOf(Text(Ask(host, "T PHOTOSPRESS")));
        expected = inHg > 0.0f ? 8283.6f * kelvin * 0.10953689f / inHg : 8283.6f;
        if (std::fabs(ValueOf(shown) - expected) < 0.01f * expected) break;
        std::this_thread::sleep_for(200ms);
    }
    EXPECT_NEAR(ValueOf(shown), expected, 0.01f * expected) << shown;
    EXPECT_EQ(shown.rfind("A-O3=", 0), 0u) << shown;
    EXPECT_EQ(Text(Ask(host, "T TARGO3")), "T-O3=400 PPB O3");
    EXPECT_EQ(Text(Ask(host, "T PHOTOREF")), "PH REF=4000.0 MV");
    // The fitted hardware's test values are in the rotation.
    std::string names;
    for (const std::string& line : Ask(host, "T LIST NAMES"))
        names += line.substr(20) + " ";
    for (const char* name : {"O3GENREF", "O3GENFLOW", "O3GENDRIVE", "PHOTOMEAS", "PHOTOREF",
                             "PHOTOFLOW", "PHOTOSPRESS", "PHOTOSTEMP", "PHOTOSLOPE", "PHOTOOFFSET",
                             "TARGO3", "ACTO3", "O3GENTEMP", "PHOTOLTEMP"})
        EXPECT_NE(names.find(std::string(name) + " "), std::string::npos) << name << ": " << names;
    const std::vector<std::string> stat = Ask(host, "D PHOTOSTAT");
    ASSERT_EQ(stat.size(), 3u);
    EXPECT_EQ(stat[0].substr(20), "Photo Detector Statistics:");
    EXPECT_EQ(stat[1].substr(20).rfind("  Total reference readings: ", 0), 0u) << stat[1];
    EXPECT_EQ(stat[2].substr(20).rfind("  Reference step changes:   0 (0.0000%)", 0), 0u)
        << stat[2];
    EXPECT_TRUE(Ask(host, "D PHOTOSTAT RESET").empty());
    EXPECT_TRUE(Ask(host, "D PHOTOSTAT EXTRA").empty());
    EXPECT_EQ(sim.Stop(), 0) << sim.Process().Errors();
}

// SETUP, GAS, O3, PHOT, DARK on the front panel: the dark offset is the
// mean of the measure detector with the lamps off.
TEST(Ozone, DarkCalibrationFromTheFrontPanelStoresTheDetectorsDarkSignal) {
    e2e::BootedSim sim;
    ASSERT_EQ(sim.Boot(false, {"--time-scale", "4", "--plant", "off"}), "");
    e2e::TcpClient host;
    ASSERT_TRUE(sim.Connect(host, sim.Ports().tcp1));
    Ask(host, "SIMRBD SET AIN 0 = 1600"); // 100 mV
    Ask(host, "V FACTORY_OPT=38");
    // Each key, then the menu it opens on row 0.
    auto key = [&host](int k, const std::string& menu) {
        Ask(host, "/ K " + std::to_string(k) + " NODISP");
        std::string row;
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline) {
            const std::vector<std::string> rows = Ask(host, "/ K DISP");
            row = rows.size() == 2 ? rows[0] : "";
            if (row.find(menu) != std::string::npos) return true;
            std::this_thread::sleep_for(20ms);
        }
        ADD_FAILURE() << "after key " << k << ": " << row;
        return false;
    };
    ASSERT_TRUE(key(7, "PRIMARY SETUP MENU"));
    ASSERT_TRUE(key(0, "SOURCE GAS CONFIG"));
    ASSERT_TRUE(key(1, "O3 GAS CONFIG")); // PERM stays hidden without the tube
    ASSERT_TRUE(key(2, "O3 PHOTOMETER CONFIG"));
    Ask(host, "/ K 1 NODISP"); // DARK
    std::string offset;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
        offset = Text(Ask(host, "V DARK_OFFSET"));
        if (offset.rfind("DARK_OFFSET=100.0", 0) == 0) break;
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(offset.rfind("DARK_OFFSET=100.0", 0), 0u) << offset;
    EXPECT_EQ(sim.Stop(), 0) << sim.Process().Errors();
}

} // namespace
