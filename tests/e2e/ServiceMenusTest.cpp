// The service tests on the booted program's front panel, driven by remote
// key presses: the memory configuration at the service level (its hidden
// items, the factory save, a reset that restarts the instrument from the
// factory copy) and the factory option editor.
#include "HostSession.h"

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;
using e2e::Ask;
using Lines = std::vector<std::string>;

namespace {

constexpr size_t kPrefixLength = 20; // "X  ddd:hh:mm  0000  "

std::string Text(const std::string& line) {
    return line.size() > kPrefixLength ? line.substr(kPrefixLength) : line;
}

// The display row `row` once it holds `text` (or as last read, after
// `limit`).
std::string Row(e2e::LineStream& host, int row, const std::string& text,
                std::chrono::milliseconds limit = 20s) {
    std::string now;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    do {
        const Lines rows = Ask(host, "/ K DISP");
        now = rows.size() == 2 ? Text(rows[static_cast<size_t>(row)]) : "";
        if (now.find(text) != std::string::npos) return now;
        std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return now;
}

void Key(e2e::LineStream& host, int key) {
    Ask(host, "/ K " + std::to_string(key) + " NODISP");
}

// Presses `key` and waits until row 0 shows `shows`; false when it did not.
bool Press(e2e::LineStream& host, int key, const std::string& shows) {
    Key(host, key);
    return Row(host, 0, shows).find(shows) != std::string::npos;
}

// SETUP, MORE, DIAG and a code of three digits (each digit's key stepped
// from 0); the list of tests then shows its first.
bool EnterDiagnostics(e2e::LineStream& host, const char* code, bool fromMain = true) {
    if (fromMain &&
        (!Press(host, 7, "PRIMARY SETUP MENU") || !Press(host, 5, "SECONDARY SETUP MENU")))
        return false;
    if (!Press(host, 3, "ENTER PASSWORD")) return false;
    for (int digit = 0; digit < 3; ++digit)
        for (int n = 0; n < code[digit] - '0'; ++n)
            Key(host, digit);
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
        const Lines rows = Ask(host, "/ K DISP");
        now = rows.size() == 2 ? Text(rows[static_cast<size_t>(row)]) : "";
        if (now != before && now == last) return now;
        last = now;
        std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return now;
}

// NEXT until the browse shows the test's title, then its ENTR.
bool OpenTest(e2e::LineStream& host, const std::string& title) {
    std::string shown = Row(host, 0, title, 0ms);
    for (int i = 0; i < 16; ++i) {
        if (shown.find(title) != std::string::npos) {
            Key(host, 5);
            return true;
        }
        Key(host, 1);
        shown = RowAfter(host, 0, shown); // the next test's title
    }
    return false;
}

Lines Values(e2e::LineStream& host, const std::string& line) {
    Lines out;
    for (const std::string& l : Ask(host, line))
        out.push_back(Text(l));
    return out;
}

// Row 0 once it differs from `before` (or as it is after two seconds).
std::string NextRow(e2e::LineStream& host, const std::string& before) {
    std::string now;
    for (int i = 0; i < 100 && (now = Row(host, 0, "", 0ms)) == before; ++i)
        std::this_thread::sleep_for(20ms);
    return now;
}

// Every line of the open property list, SET> after SET> until the last.
Lines PropertyLines(e2e::LineStream& host) {
    Lines lines{Row(host, 0, "", 0ms)};
    for (int i = 0; i < 40 && Row(host, 1, "", 0ms).find("SET>") != std::string::npos; ++i) {
        Key(host, 1);
        lines.push_back(NextRow(host, lines.back()));
    }
    return lines;
}

bool Holds(const Lines& lines, const std::string& text) {
    for (const std::string& l : lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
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
    ASSERT_EQ(Values(host, "V O3_SAMPLE=7").size(), 1u);
    EXPECT_EQ(Ask(host, "D SAVE 4800"), Lines{}); // stored at once
    ASSERT_TRUE(EnterDiagnostics(host, "353"));
    ASSERT_TRUE(OpenTest(host, "MEMORY CONFIGURATION"));
    const std::string keys = Row(host, 1, "SAVE");
    for (const char* item : {"DATA", "CFG", "D+C", "ERAS", "SAVE", "EXIT"})
        EXPECT_NE(keys.find(item), std::string::npos) << item << " in " << keys;
    EXPECT_EQ(Values(host, "V MODE"), Lines{"DIAG MEM"});
    ASSERT_TRUE(Press(host, 4, "SAVE FACTORY CONFIGURATION?"));
    ASSERT_TRUE(Press(host, 0, "FACTORY CONFIG. SAVED"));
    // A change after the save is lost by the reset.
    ASSERT_EQ(Values(host, "V O3_SAMPLE=9").size(), 1u);
    EXPECT_EQ(Ask(host, "D SAVE 4800"), Lines{});
    // The test's screen again once the message has been shown.
    const std::string back = Row(host, 0, "MEMORY CONFIGURATION");
    ASSERT_NE(back.find("MEMORY CONFIGURATION"), std::string::npos) << back;
    ASSERT_TRUE(Press(host, 2, "RESET DATA & CONFIG. MEMORY?"));
    Key(host, 0);
    for (int i = 0; i < 1500 && Count(sim.Process().Output(), "TCP1 listening on ") < 2; ++i)
        std::this_thread::sleep_for(20ms);
    ASSERT_EQ(Count(sim.Process().Output(), "TCP1 listening on "), 2u) << sim.Process().Errors();
    e2e::TcpClient again;
    ASSERT_TRUE(sim.Connect(again, sim.Ports().tcp1));
    const Lines o3 = Values(again, "V O3_SAMPLE");
    ASSERT_EQ(o3.size(), 1u);
    EXPECT_EQ(o3[0].rfind("O3_SAMPLE=7 ", 0), 0u) << o3[0];
    bool listed = false;
    for (const std::string& line : Values(again, "V CONFIG"))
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
        ASSERT_NE(Row(host, 0, "AOUTS CALIBRATED:").find("AOUTS"), std::string::npos);
        byLevel[level] = PropertyLines(host);
        ASSERT_TRUE(Press(host, 7, "ANALOG I/O CONFIGURATION")); // the browse again
        if (level == 0) {
            ASSERT_TRUE(Press(host, 7, "SECONDARY SETUP MENU"));
        }
    }
    const Lines& user = byLevel[0];
    const Lines& factory = byLevel[1];
    EXPECT_TRUE(Holds(user, "AIN CALIBRATED:")) << user.size();
    EXPECT_FALSE(Holds(user, "AIN RANGE:") || Holds(user, "AOUT CAL LIM:"));
    for (const char* line : {"AOUT CAL LIM:2.0%,10.0%", "AIN RANGE:5V", "AIN CAL LIM:2.0%,5.0%",
                             "AIN A/C FREQUENCY:60HZ"})
        EXPECT_TRUE(Holds(factory, line)) << line;
    EXPECT_EQ(factory.size(), user.size() + 4);
    EXPECT_TRUE(Holds(factory, ":5V,")) << "an output's entry"; // name:range,...,CAL/NOCAL
    ASSERT_TRUE(OpenTest(host, "SIMULATED I/O"));
    ASSERT_NE(Row(host, 0, "SIMRBD").find("SIMRBD"), std::string::npos);
    Key(host, 5);
    EXPECT_NE(Row(host, 0, "AIN 0:").find("AIN 0:"), std::string::npos);
}

// The option editor at the factory level: ENTR stores the edited bits and
// drops a bit outside the ten.
TEST(ServiceMenus, FactoryOptionsStoreOnlyTheirBits) {
    e2e::BootedSim sim;
    ASSERT_EQ(sim.Boot(), "");
    e2e::TcpClient host;
    ASSERT_TRUE(sim.Connect(host, sim.Ports().tcp1));
    // A bit outside the editor's ten (0x0100) goes on ENTR.
    ASSERT_EQ(Values(host, "V FACTORY_OPT=256").size(), 1u);
    ASSERT_TRUE(EnterDiagnostics(host, "474"));
    ASSERT_TRUE(OpenTest(host, "FACTORY OPTIONS"));
    EXPECT_NE(Row(host, 0, "PHOTOMETER:OFF").find("PHOTOMETER:OFF"), std::string::npos);
    Key(host, 2); // PHOTOMETER on
    EXPECT_NE(Row(host, 0, "PHOTOMETER:ON").find("PHOTOMETER:ON"), std::string::npos);
    Key(host, 6);
    const std::string stored = "FACTORY_OPT=4 "; // then its limits
    std::string now;
    for (int i = 0; i < 100; ++i) {
        const Lines reply = Values(host, "V FACTORY_OPT");
        now = reply.size() == 1 ? reply[0] : "";
        if (now.rfind(stored, 0) == 0) break;
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(now.rfind(stored, 0), 0u) << now;
}

} // namespace
