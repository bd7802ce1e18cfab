// What a boot leaves on the message field: the start-up warnings and row 0.
#include "MessageFixture.h"

#include "frontpanel/messages/MessageDisplayManager.h"
#include "platform/Clock.h"
#include "settings/Settings.h"
#include "settings/VariableIds.h"
#include "settings/VariableTypes.h"
#include "status/StatusModule.h"

namespace frontpanel::messages::test {
namespace {

using BootMessages = MessageTest;

// 0x1c is bits 2, 3 and 4 (4 + 8 + 16). Bit 2 is the reset, which the second boot raises alone as
// 0x04; the other two come from the flags passed to Boot.
TEST_F(BootMessages, FirstBootRaisesResetAndBothInitialisedWarnings) {
    Boot(true, true);
    EXPECT_EQ(List(listopt::kWarnings | listopt::kHex), std::vector<std::string>{"W: 0x0000001c"});
    EXPECT_EQ(List(listopt::kWarnings),
              (std::vector<std::string>{"W: SYSTEM RESET", "W: DATA INITIALIZED",
                                        "W: CONFIG INITIALIZED"}));
}

TEST_F(BootMessages, SecondBootRaisesOnlyTheReset) {
    Boot(false, false);
    EXPECT_EQ(List(listopt::kWarnings | listopt::kHex), std::vector<std::string>{"W: 0x00000004"});
}

// The reset must still stand after 50 seconds.
TEST_F(BootMessages, ResetIsWithdrawnAboutAMinuteAfterTheBoot) {
    Boot(true, true);
    status::StartStatus();
    platform::SleepMs(50000);
    EXPECT_EQ(List(listopt::kWarnings | listopt::kHex)[0], "W: 0x0000001c");
    // Polling every 500 ms for up to 30 seconds more accepts a withdrawal anywhere between 50 and
    // about 80 seconds. Only bit 2 goes: 0x1c less 0x04 is 0x18.
    const uint64_t end = platform::MonotonicMs() + 30000;
    while (List(listopt::kWarnings | listopt::kHex)[0] != "W: 0x00000018" &&
           platform::MonotonicMs() < end)
        platform::SleepMs(500);
    EXPECT_EQ(List(listopt::kWarnings | listopt::kHex)[0], "W: 0x00000018");
}

TEST_F(BootMessages, RowZeroShowsModeWarningAndConcentration) {
    Boot(true, true);
    ModeManager()->SetModeText(37241, 100, false); // "STBY"
    ShowFirstMessage();
    ResumeDisplays();
    ASSERT_TRUE(ConcentrationDisplay()->ShowEntry(0));
    // Mode 0-9, message 10-29, concentration 30-39, unit and pair hidden.
    EXPECT_EQ(Row(0), "STBY        SYSTEM RESET       gas= XXXX 0        ");
    // Colours are read at the first character of each part: the warning text starts at column 12,
    // after two blanks, and the green background at column 31, so column 30 keeps background 0.
    EXPECT_EQ(Foreground(0, 0), 3);  // yellow
    EXPECT_EQ(Foreground(0, 12), 1); // red warning
    EXPECT_EQ(Foreground(0, 31), 7); // white on green
    EXPECT_EQ(Background(0, 31), 2);
    EXPECT_EQ(Background(0, 30), 0);
    // Three warnings: TEST (a test is current), MSG and CLR.
    EXPECT_EQ(Row(1), "TEST                      MSG  CLR      ");
}

// Each display state is checked with a message pending. The last step activates a second warning
// while suspended, and the field must keep the old text; with the display enabled the same call
// takes the field at once, as the rotation tests show.
TEST_F(BootMessages, FieldStaysBlankUntilTheDisplayIsEnabled) {
    Boot(true, true);
    ShowFirstMessage();
    EXPECT_EQ(Row(0).substr(10, 20), std::string(20, ' '));
    ResumeDisplays();
    EXPECT_EQ(Row(0).substr(10, 20), "  SYSTEM RESET      ");
    SuspendDisplays();
    Manager().Activate(Msg("WBOXTEMP"));
    EXPECT_EQ(Row(0).substr(10, 20), "  SYSTEM RESET      ");
}

// The predicate captures portEchoes by reference, so changing the variable switches the echo
// without setting it again. The second warning must then add no line, which leaves the count at
// one.
TEST_F(BootMessages, WarningEchoGoesToTheAuditChannelOnly) {
    Boot(false, false);
    Collector com1;
    bool portEchoes = true;
    SetWarningEcho(&com1, [&] { return portEchoes; });
    ResumeDisplays();
    ActivateWarning(status::Warning::O3Pump);
    EXPECT_EQ(com1.Lines(), std::vector<std::string>{"W: O3 PUMP WARNING"});
    EXPECT_EQ(window.VisibleText().Str().find("W: "), std::string::npos);
    portEchoes = false;
    Manager().Refresh();
    ActivateWarning(status::Warning::Output);
    EXPECT_EQ(com1.Lines().size(), 1u);
}

} // namespace
} // namespace frontpanel::messages::test
