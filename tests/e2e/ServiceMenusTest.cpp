// The service tests on the booted program's front panel, driven by remote
// key presses: the memory configuration at the service level (its hidden
// items, the factory save, a reset that restarts the instrument from the
// factory copy) and the factory option editor.
#include "HostSession.h"
#include "PanelKeys.h"

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;
using e2e::Ask;
using e2e::Contains;
using e2e::PressKey;
using e2e::Say;
using e2e::WaitFor;
using Lines = std::vector<std::string>;

namespace {

// Presses `key` and waits until row 0 shows `shows`; false when it did not.
bool Press(e2e::LineStream& host, int key, const std::string& shows) {
    PressKey(host, key);
    return WaitFor(host, 0, shows).find(shows) != std::string::npos;
}

// SETUP, MORE, DIAG and a code of three digits (each digit's key stepped
// from 0); the list of tests then shows its first.
bool EnterDiagnostics(e2e::LineStream& host, const char* code, bool fromMain = true) {
    if (fromMain &&
        (!Press(host, 7, "PRIMARY SETUP MENU") || !Press(host, 5, "SECONDARY SETUP MENU")))
        return false;
    if (!Press(host, 3, "ENTER PASSWORD")) return false;
    for (const auto& press : e2e::CodeKeys(code))
        PressKey(host, press.first);
    return Press(host, 6, "SIGNAL I/O");
}

// The display row `row` once it no longer reads `before` and two reads in a
// row agree (a screen may be drawn in more than one write), or as last read
// after `limit`.
std::string RowAfter(e2e::LineStream& host, int row, const std::string& before,
                     std::chrono::milliseconds limit = 20s) {
    std::string now, last = before;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    do {
        const Lines rows = e2e::Display(host);
        now = rows.size() == 2 ? rows[static_cast<size_t>(row)] : "";
        if (now != before && now == last) return now;
        last = now;
        std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return now;
}

// NEXT until the browse shows the test's title, then its ENTR.
bool OpenTest(e2e::LineStream& host, const std::string& title) {
    std::string shown = WaitFor(host, 0, title, 0ms);
    for (int i = 0; i < 16; ++i) {
        if (shown.find(title) != std::string::npos) {
            PressKey(host, 5);
            return true;
        }
        PressKey(host, 1);
        shown = RowAfter(host, 0, shown); // the next test's title
    }
    return false;
}

// Row 0 once it differs from `before` (or as it is after two seconds).
std::string NextRow(e2e::LineStream& host, const std::string& before) {
    std::string now;
    for (int i = 0; i < 100 && (now = WaitFor(host, 0, "", 0ms)) == before; ++i)
        std::this_thread::sleep_for(20ms);
    return now;
}

// Every line of the open property list, SET> after SET> until the last.
Lines PropertyLines(e2e::LineStream& host) {
    Lines lines{WaitFor(host, 0, "", 0ms)};
    for (int i = 0; i < 40 && WaitFor(host, 1, "", 0ms).find("SET>") != std::string::npos; ++i) {
        PressKey(host, 1);
        lines.push_back(NextRow(host, lines.back()));
    }
    return lines;
}

size_t Count(const std::string& text, const std::string& needle) {
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++n;
    return n;
}

// The service code shows ERAS and SAVE; SAVE writes the factory copy; a
// reset of both memories restarts the instrument, which comes back with the
// settings of the factory copy and lists the save in its configuration.
TEST(ServiceMenus, MemoryResetRestartsFromTheSavedFactoryConfiguration) {
    e2e::BootedSim sim;
    ASSERT_EQ(sim.Boot(), "");
    e2e::TcpClient host;
    ASSERT_TRUE(sim.Connect(host, sim.Ports().tcp1));
    ASSERT_EQ(Say(host, "V O3_SAMPLE=7").size(), 1u);
    EXPECT_EQ(Ask(host, "D SAVE 4800"), Lines{}); // stored at once
    ASSERT_TRUE(EnterDiagnostics(host, "353"));
    ASSERT_TRUE(OpenTest(host, "MEMORY CONFIGURATION"));
    const std::string keys = WaitFor(host, 1, "SAVE");
    for (const char* item : {"DATA", "CFG", "D+C", "ERAS", "SAVE", "EXIT"})
        EXPECT_NE(keys.find(item), std::string::npos) << item << " in " << keys;
    EXPECT_EQ(Say(host, "V MODE"), Lines{"DIAG MEM"});
    ASSERT_TRUE(Press(host, 4, "SAVE FACTORY CONFIGURATION?"));
    ASSERT_TRUE(Press(host, 0, "FACTORY CONFIG. SAVED"));
    // A change after the save is lost by the reset.
    ASSERT_EQ(Say(host, "V O3_SAMPLE=9").size(), 1u);
    EXPECT_EQ(Ask(host, "D SAVE 4800"), Lines{});
    // The test's screen again once the message has been shown.
    const std::string back = WaitFor(host, 0, "MEMORY CONFIGURATION");
    ASSERT_NE(back.find("MEMORY CONFIGURATION"), std::string::npos) << back;
    ASSERT_TRUE(Press(host, 2, "RESET DATA & CONFIG. MEMORY?"));
    PressKey(host, 0);
    for (int i = 0; i < 1500 && Count(sim.Process().Output(), "TCP1 listening on ") < 2; ++i)
        std::this_thread::sleep_for(20ms);
    ASSERT_EQ(Count(sim.Process().Output(), "TCP1 listening on "), 2u) << sim.Process().Errors();
    e2e::TcpClient again;
    ASSERT_TRUE(sim.Connect(again, sim.Ports().tcp1));
    const Lines o3 = Say(again, "V O3_SAMPLE");
    ASSERT_EQ(o3.size(), 1u);
    EXPECT_EQ(o3[0].rfind("O3_SAMPLE=7 ", 0), 0u) << o3[0];
    bool listed = false;
    for (const std::string& line : Say(again, "V CONFIG"))
        listed = listed || line.find("Factory Cfg. Saved ") != std::string::npos;
    EXPECT_TRUE(listed);
}

// "ANALOG I/O PROPERTIES" shows the converter settings only at the higher
// levels; "SIMULATED I/O" opens a device's panel.
TEST(ServiceMenus, AnalogConfigurationByLevelAndTheSimulatedIO) {
    e2e::BootedSim sim;
    ASSERT_EQ(sim.Boot(), "");
    e2e::TcpClient host;
    ASSERT_TRUE(sim.Connect(host, sim.Ports().tcp1));
    Lines byLevel[2];
    const char* codes[2] = {"929", "474"};
    for (int level = 0; level < 2; ++level) {
        ASSERT_TRUE(EnterDiagnostics(host, codes[level], level == 0));
        ASSERT_TRUE(OpenTest(host, "ANALOG I/O CONFIGURATION"));
        ASSERT_NE(WaitFor(host, 0, "AOUTS CALIBRATED:").find("AOUTS"), std::string::npos);
        byLevel[level] = PropertyLines(host);
        ASSERT_TRUE(Press(host, 7, "ANALOG I/O CONFIGURATION")); // the browse again
        if (level == 0) {
            ASSERT_TRUE(Press(host, 7, "SECONDARY SETUP MENU"));
        }
    }
    const Lines& user = byLevel[0];
    const Lines& factory = byLevel[1];
    EXPECT_TRUE(Contains(user, "AIN CALIBRATED:")) << user.size();
    EXPECT_FALSE(Contains(user, "AIN RANGE:") || Contains(user, "AOUT CAL LIM:"));
    for (const char* line : {"AOUT CAL LIM:2.0%,10.0%", "AIN RANGE:5V", "AIN CAL LIM:2.0%,5.0%",
                             "AIN A/C FREQUENCY:60HZ"})
        EXPECT_TRUE(Contains(factory, line)) << line;
    EXPECT_EQ(factory.size(), user.size() + 4);
    EXPECT_TRUE(Contains(factory, ":5V,")) << "an output's entry"; // name:range,...,CAL/NOCAL
    ASSERT_TRUE(OpenTest(host, "SIMULATED I/O"));
    ASSERT_NE(WaitFor(host, 0, "SIMRBD").find("SIMRBD"), std::string::npos);
    PressKey(host, 5);
    EXPECT_NE(WaitFor(host, 0, "AIN 0:").find("AIN 0:"), std::string::npos);
}

// The option editor at the factory level: ENTR stores the edited bits and
// drops a bit outside the ten.
TEST(ServiceMenus, FactoryOptionsStoreOnlyTheirBits) {
    e2e::BootedSim sim;
    ASSERT_EQ(sim.Boot(), "");
    e2e::TcpClient host;
    ASSERT_TRUE(sim.Connect(host, sim.Ports().tcp1));
    // A bit outside the editor's ten (0x0100) goes on ENTR.
    ASSERT_EQ(Say(host, "V FACTORY_OPT=256").size(), 1u);
    ASSERT_TRUE(EnterDiagnostics(host, "474"));
    ASSERT_TRUE(OpenTest(host, "FACTORY OPTIONS"));
    EXPECT_NE(WaitFor(host, 0, "PHOTOMETER:OFF").find("PHOTOMETER:OFF"), std::string::npos);
    PressKey(host, 2); // PHOTOMETER on
    EXPECT_NE(WaitFor(host, 0, "PHOTOMETER:ON").find("PHOTOMETER:ON"), std::string::npos);
    PressKey(host, 6);
    const std::string stored = "FACTORY_OPT=4 "; // then its limits
    std::string now;
    for (int i = 0; i < 100; ++i) {
        const Lines reply = Say(host, "V FACTORY_OPT");
        now = reply.size() == 1 ? reply[0] : "";
        if (now.rfind(stored, 0) == 0) break;
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(now.rfind(stored, 0), 0u) << now;
}

} // namespace
