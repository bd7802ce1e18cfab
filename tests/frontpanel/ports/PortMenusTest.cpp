// The port mode's bit editor: the entries of COM1 and COM2 (RS-485 only on
// COM2), the inverted bits shown inverted, and an accepted change stored
// back inverted through the variable, whose change handler re-applies the
// port; EXIT changes nothing.
#include "tests/frontpanel/keyboard/PanelFixture.h"
#include "tests/support/ResourceSources.h"

#include "framework/MemoryArchive.h"
#include "frontpanel/ports/PortMenus.h"
#include "remote/ports/CommPortProperties.h"
#include "settings/Settings.h"
#include "settings/ValueStore.h"
#include "settings/VariableIds.h"
#include "settings/VariableTypes.h"

#include <chrono>
#include <memory>
#include <thread>

namespace frontpanel::keyboard::test {
namespace {

namespace vid = settings::varid;
using remote::ports::CommPortProperties;

// Runs the port mode editor through the panel fixture and checks both the lines it shows and the
// value it leaves in the settings. SetUp has to load the setup variables before it builds the two
// ports, which name their variables by id. A test starts the editor with Run, presses labels by
// number while polling row 0, and takes the result from Finish: 1 for an accepted edit, 0 for one
// left with EXIT.
class PortMode : public PanelTest {
protected:
    framework::ModuleOwner<settings::SetupVariableList> variables_{settings::VariablesSlot()};
    void SetUp() override {
        PanelTest::SetUp();
        // Static, so the section is built once per process; each test wraps the same bytes in its
        // own archive.
        static const std::vector<uint8_t> vars = testsupport::BuiltSection("setup_variables.txt");
        framework::MemoryArchive archive(vars);
        ASSERT_TRUE(settings::InitSetupVariables(variables_, archive,
                                                 std::make_unique<settings::MemoryValueStore>()));
        com1 = std::make_unique<CommPortProperties>("COM1", 0, vid::kRs232Mode, vid::kBaudRate,
                                                    vid::kModemInit);
        com2 = std::make_unique<CommPortProperties>("COM2", 0, vid::kRs232Mode2, vid::kBaudRate2,
                                                    vid::kModemInit2);
        // Only COM1 is attached, so the counter says nothing about COM2.
        com1->Attach([this] { ++applied; });
    }
    void TearDown() override {
        // The reverse of SetUp: the ports go while the variable list is still there.
        com1.reset();
        com2.reset();
        PanelTest::TearDown();
        variables_.Reset();
    }
    settings::IntegerVariable& Mode(uint16_t id) {
        return *settings::Variables()->Find<settings::IntegerVariable>(id);
    }
    // Row 0 once it reads something other than `was` (and not the blank
    // between an erase and its text).
    std::string Changed(const std::string& was) {
        // Polls for at least five seconds; after that the row is returned as it stands, so the
        // caller's comparison fails instead of the test hanging.
        for (int i = 0; i < 5000; ++i) {
            const std::string now = Row(0);
            if (!now.empty() && now != was) return now;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return Row(0);
    }
    // Every entry's line, stepping NEXT to the last; then EXIT.
    std::vector<std::string> Entries(CommPortProperties& port, bool rs485) {
        // Read before the editor starts, so that its first entry is recognised as a change.
        const std::string before = Row(0);
        Run([this, &port, rs485] { return frontpanel::EditPortMode(*kb, port, rs485) ? 1 : 0; });
        std::vector<std::string> lines{Changed(before)};
        // The last entry has no NEXT label, which ends the walk; the limit of 20 lines stops it if
        // the label never goes away.
        while (Label(1) == "NEXT" && lines.size() < 20) {
            Press(1);
            lines.push_back(Changed(lines.back()));
        }
        Press(7);
        EXPECT_EQ(Finish(), 0);
        return lines;
    }

    std::unique_ptr<CommPortProperties> com1, com2;
    int applied = 0;
};

TEST_F(PortMode, TheEntriesFollowThePortAndShowTheInvertedBitsInverted) {
    struct Case {
        bool com2;
        int32_t stored;
        size_t count;
        size_t xon; // index of "XON/XOFF HANDSHAKE"
        std::string xonLine;
    };
    // Bit 0x0100 set reads OFF, clear reads ON. The RS-485 entry at index 4 exists for COM2 only,
    // which moves XON/XOFF from index 8 to 9 and the count from 12 to 13.
    const Case cases[] = {
        {false, 0x0100, 12, 8, "COM1 XON/XOFF HANDSHAKE:OFF"},
        {false, 0x0000, 12, 8, "COM1 XON/XOFF HANDSHAKE:ON"},
        {true, 0x0000, 13, 9, "COM2 XON/XOFF HANDSHAKE:ON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xonLine);
        ASSERT_TRUE(Mode(c.com2 ? vid::kRs232Mode2 : vid::kRs232Mode).SetInt(c.stored));
        const std::vector<std::string> lines = Entries(c.com2 ? *com2 : *com1, c.com2);
        ASSERT_EQ(lines.size(), c.count);
        EXPECT_EQ(lines[0].rfind(c.com2 ? "COM2 QUIET MODE:" : "COM1 QUIET MODE:", 0), 0u);
        EXPECT_EQ(lines[c.xon], c.xonLine);
        EXPECT_EQ(lines[4].find("RS-485 MODE") != std::string::npos, c.com2);
        EXPECT_EQ(lines.back().rfind(c.com2 ? "COM2 COMMAND PROMPT:" : "COM1 COMMAND PROMPT:", 0),
                  0u);
    }
}

TEST_F(PortMode, AnAcceptedChangeIsStoredAndReappliesThePortAndExitKeepsTheMode) {
    ASSERT_TRUE(Mode(vid::kRs232Mode).SetInt(0x0100));
    // SetInt may already have run the change handler; from here on only a store by the editor
    // counts.
    applied = 0;
    Run([this] { return frontpanel::EditPortMode(*kb, *com1, false) ? 1 : 0; });
    EXPECT_EQ(WaitRow(0, "COM1 QUIET MODE:OFF"), "COM1 QUIET MODE:OFF");
    Press(2);
    EXPECT_EQ(WaitRow(0, "COM1 QUIET MODE:ON"), "COM1 QUIET MODE:ON");
    Press(7);
    EXPECT_EQ(Finish(), 0);
    EXPECT_EQ(Mode(vid::kRs232Mode).Value(), 0x0100);
    EXPECT_EQ(applied, 0);

    Run([this] { return frontpanel::EditPortMode(*kb, *com1, false) ? 1 : 0; });
    EXPECT_EQ(WaitRow(0, "COM1 QUIET MODE:OFF"), "COM1 QUIET MODE:OFF");
    Press(2);
    EXPECT_EQ(WaitRow(0, "COM1 QUIET MODE:ON"), "COM1 QUIET MODE:ON");
    Press(6);
    EXPECT_EQ(Finish(), 1);
    // Key 6 accepts: QUIET MODE:ON sets bit 0x0001 beside the untouched 0x0100, giving 0x0101, and
    // the handler runs once.
    EXPECT_EQ(Mode(vid::kRs232Mode).Value(), 0x0101);
    EXPECT_EQ(applied, 1);
}

} // namespace
} // namespace frontpanel::keyboard::test
