// The mode field, the progress indicator and the text-string table.
#include "MessageFixture.h"

#include "framework/TextLookup.h"
#include "frontpanel/messages/DisplayMessage.h"
#include "frontpanel/messages/EProgressIndicator.h"

namespace frontpanel::messages::test {
namespace {

using ModeField = MessageTest;

// Setting MAINT again while DIAG is shown proves that priority decides, not the latest call. Modes
// below the shown one stay stored, so clearing DIAG brings MAINT back without another SetModeText,
// and clearing the last one blanks the field.
TEST_F(ModeField, HighestPriorityIsShownAndBlinks) {
    Boot(false, false);
    EModeManager& modes = *ModeManager();
    modes.SetModeText(6332, modeid::kMaint, false); // "MAINT"
    modes.SetModeText(21670, modeid::kDiag, false); // "DIAG"
    EXPECT_EQ(Row(0).substr(0, 10), "DIAG      ");
    modes.SetModeText(6332, modeid::kMaint, false);
    EXPECT_EQ(modes.CurrentModeName(0), "DIAG");
    modes.ClearMode(modeid::kDiag);
    EXPECT_EQ(Row(0).substr(0, 10), "MAINT     ");
    modes.SetModeText(17634, modeid::kSetup, true); // "SETUP" blinking
    EXPECT_EQ(Row(0).substr(0, 10), "SETUP     ");
    EXPECT_TRUE(window.Cell(0, 0) & EANSIDisplayWindow::kBlink);
    EXPECT_EQ(Foreground(0, 0), 3);
    modes.ClearMode(modeid::kSetup);
    modes.ClearMode(modeid::kMaint);
    EXPECT_EQ(modes.CurrentModeName(0), "");
    EXPECT_EQ(Row(0).substr(0, 10), std::string(10, ' '));
}

TEST(Progress, BarFillsTowardsFullScale) {
    struct Bar : EProgressIndicator {
        using EProgressIndicator::EProgressIndicator;
        // Keeps the latest text passed to OutputProgress, so the bar can be checked without a
        // display.
        framework::EString last;
        void OutputProgress(const framework::EString& text) override { last = text; }
    };
    // The brackets take two characters, so width 12 leaves 10 cells: 5 of 10 fills five, and 99 is
    // held at full scale. With a percentage, 24 of 48 also fills five, but " 50%" covers cells 3
    // to 6 and hides two of them.
    Bar plain(12, 10.0f, false), pct(12, 48.0f, true), narrow(7, 1.0f, true);
    EXPECT_EQ(plain.BarText(), "[__________]");
    plain.SetProgress(5.0f);
    EXPECT_EQ(plain.last, "[#####_____]");
    plain.SetProgress(99.0f);
    EXPECT_EQ(plain.last, "[##########]");
    pct.SetProgress(24.0f);
    EXPECT_EQ(pct.last, "[### 50%___]");
    narrow.SetProgress(1.0f);
    EXPECT_EQ(narrow.last, "[#####]"); // inner width 5: no percentage
}

using TextTable = MessageTest;

// Ids 1 and 65535 are unknown and give the same word as the real entry 37933. Entry 949 shows that
// a lookup returns the format as stored, with its directives not expanded.
TEST_F(TextTable, TextsByIdWithInvalidForUnknownIds) {
    Boot(false, false);
    EXPECT_EQ(TextStringCount(), 356);
    const struct {
        uint16_t id;
        const char* text;
    } cases[] = {{10108, "EDIT"}, {37933, "INVALID"}, {17634, "SETUP"}, {6332, "MAINT"},
                 {21670, "DIAG"}, {949, "%3d%%"},     {1, "INVALID"},   {65535, "INVALID"}};
    for (const auto& c : cases) {
        EXPECT_EQ(Text(c.id, 0), c.text) << c.id;
        EXPECT_EQ(framework::LookupText(c.id, 0x0800), c.text) << c.id;
    }
    // TearDown shuts down the same owner again, so the call has to accept a table that is already
    // gone.
    ShutdownTextStrings(texts_);
    EXPECT_EQ(framework::LookupText(10108, 0), "INVALID");
}

} // namespace
} // namespace frontpanel::messages::test

namespace frontpanel::messages {
namespace {

// A test without its owner shows each value of its text as X's.
TEST(MissingValueText, EveryValueDirectiveBecomesXs) {
    // A directive with a width gives that many X's, so %6.2f becomes six; without one, or with 0,
    // it gives four. The star in %0.*f is consumed with its directive, %% becomes one percent
    // sign, and a lone % at the end is dropped.
    const struct {
        const char* format;
        const char* shown;
    } cases[] = {
        {"CAL PRES=%0.1f PSIG", "CAL PRES=XXXX PSIG"},
        {"TEST=%0.1f %S", "TEST=XXXX XXXX"},
        {"%S", "XXXX"},
        {"T-CAL=%0.*f LPM", "T-CAL=XXXX LPM"},
        {"%6.2f%%", "XXXXXX%"},
        {"NO VALUE", "NO VALUE"},
        {"CUT %", "CUT "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(MissingValueText(c.format).c_str()), c.shown) << c.format;
}

} // namespace
} // namespace frontpanel::messages
