/*
 * Feeds host::FrontPanelModel with screens and lamp records and checks the fields it derives from
 * them. The fixture's helpers build escape sequences, write them to a real EANSIDisplayWindow and
 * pass its snapshot to ShowScreen, so the checks read fields cut from a 2 by 40 screen. The model
 * carries state from one screen to the next: a concentration row is put together from entries that
 * replace each other in the same columns. The remaining tests call the colour and entry functions
 * directly, pass ShowScreen raw strings, or drive the lamps through Tick.
 */
#include "host/panel/FrontPanelModel.h"

#include "frontpanel/display/EANSIDisplayWindow.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Screens are written through a real display window, as the instrument
// writes them, and cut from its snapshot.
class PanelModel : public ::testing::Test {
protected:
    // The model sees one snapshot per call, taken after the last byte. Sequences that must appear
    // as a single screen therefore go into one string, and the steps in between stay invisible to
    // the model.
    void Write(const std::string& bytes) {
        display.Write(bytes.data(), static_cast<int>(bytes.size()));
        const frontpanel::ScreenSnapshot s = display.Snapshot();
        model.ShowScreen(s.characters, s.codes);
    }
    // Positions count from zero, row first. Padding to ten columns wipes the tail of a longer mode
    // written earlier, and the closing 36 puts the colour back for the next write.
    void Mode(const std::string& text) { Write("\x1b[0;0H\x1b[33m" + Pad(text, 10) + "\x1b[36m"); }
    // Two blanks from column 10 and 18 characters of text fill columns 10 to 29, which ends right
    // before the concentration field at column 30.
    void GetMessage(const std::string& text, int colour) {
        Write("\x1b[0;10H  \x1b[" + std::to_string(colour) + "m" + Pad(text, 18) + "\x1b[36m");
    }
    // One entry of the rotating concentration field.
    void GetEntry(const std::string& label, const std::string& value, const std::string& unit,
                  int pair, bool blink = false) {
        // Label and value share eight columns: "NO" leaves six, so "50.0" becomes "  50.0" and the
        // entry reads "NO=  50.0 PPB0". The last digit is the pair, which selects the row.
        const int width = 8 - static_cast<int>(label.size());
        // The max keeps a value wider than its space from giving a negative count, which would
        // turn into a huge size_t.
        std::string padded = std::string(std::max(0, width - int(value.size())), ' ');
        Write("\x1b[0;30H\x1b[0K \x1b[37;42m" + label + "=" + (blink ? "\x1b[5m" : "") + padded +
              value + (blink ? "\x1b[0m" : "") + " " + unit + std::to_string(pair) + "\x1b[36;40m");
    }
    // Padding to the full 40 columns blanks the labels of an earlier call that the new text does
    // not reach.
    void Keys(const std::string& row1) { Write("\x1b[1;0H" + Pad(row1, 40)); }
    static std::string Pad(const std::string& s, size_t n) {
        return s.size() >= n ? s.substr(0, n) : s + std::string(n - s.size(), ' ');
    }

    frontpanel::EANSIDisplayWindow display{2, 40, 10};
    host::FrontPanelModel model;
};

TEST_F(PanelModel, FillsARowFromItsActualAndTargetEntries) {
    GetEntry("NO", "50.0", "PPB", 0);
    host::ConcentrationRowView row = model.RowView(0);
    EXPECT_EQ(row.label.text, "NO");
    EXPECT_EQ(row.actual.text, "50.0");
    EXPECT_EQ(row.unit.text, "PPB");
    EXPECT_EQ(row.target.text, "");
    EXPECT_EQ(row.label.colour, host::panel_colours::kRowText);

    // A lower-case label marks the entry as the target of its pair, an upper-case one as the
    // actual value. Both use the same screen columns, so the 50.0 checked below survives only in
    // the model.
    GetEntry("no", "48.5", "PPB", 0);
    row = model.RowView(0);
    EXPECT_EQ(row.label.text, "NO"); // a target entry keeps the label
    EXPECT_EQ(row.target.text, "48.5");
    EXPECT_EQ(row.actual.text, "50.0");
    EXPECT_FALSE(row.actual.blink);
}

TEST_F(PanelModel, KeepsEveryPairInItsOwnRow) {
    GetEntry("NO", "50.0", "PPB", 0);
    GetEntry("O3", "XXXX", "PPB", 1);
    GetEntry("CAL", "1.000", "LPM", 2);
    GetEntry("dil", "4.000", "LPM", 3); // a target before any actual: row stays blank
    EXPECT_EQ(model.RowView(0).actual.text, "50.0");
    // A reading of XXXX is shown as six dashes, while its unit is kept.
    EXPECT_EQ(model.RowView(1).actual.text, "------");
    EXPECT_EQ(model.RowView(1).unit.text, "PPB");
    EXPECT_EQ(model.RowView(2).label.text, "CAL");
    EXPECT_EQ(model.RowView(2).unit.text, "LPM");
    EXPECT_EQ(model.RowView(3).label.text, "");
    EXPECT_EQ(model.RowView(3).target.text, "");
    // The first actual entry brings out the target that the model had kept without showing it.
    GetEntry("DIL", "3.998", "LPM", 3);
    EXPECT_EQ(model.RowView(3).target.text, "4.000");
    EXPECT_EQ(model.RowView(3).actual.text, "3.998");
}

TEST_F(PanelModel, IgnoresPairDigitsOfFourAndMore) {
    GetEntry("NO", "50.0", "PPB", 0);
    // Each entry overwrites the NO entry on the screen, so row 0 must keep its old reading and no
    // other row may pick up the new one.
    for (int pair : {4, 7, 9}) {
        SCOPED_TRACE(pair);
        GetEntry("NO2", "12.0", "PPB", pair);
        EXPECT_EQ(model.RowView(0).actual.text, "50.0");
        for (int r = 1; r < 4; ++r)
            EXPECT_EQ(model.RowView(r).label.text, "");
    }
}

TEST_F(PanelModel, BlinksTheHeldOzoneReading) {
    GetEntry("O3", "212.4", "PPB", 1, true);
    const host::ConcentrationRowView row = model.RowView(1);
    EXPECT_EQ(row.actual.text, "212.4");
    EXPECT_TRUE(row.actual.blink);
    // GetEntry ends the blinking before it writes the unit, so the unit's blink follows from that
    // of the reading and not from its own characters.
    EXPECT_TRUE(row.unit.blink);
    EXPECT_FALSE(row.label.blink);
}

TEST_F(PanelModel, CutsModeAndMessageFieldsWithTheirColours) {
    Mode("GENERATE");
    GetMessage("WDILPRESS", 31);
    GetEntry("NO", "50.0", "PPB", 0);
    EXPECT_EQ(model.Mode().text, "GENERATE");
    EXPECT_EQ(model.Mode().colour, host::panel_colours::kFieldText); // yellow
    EXPECT_EQ(model.Message().text, "WDILPRESS");
    EXPECT_EQ(model.Message().colour, (host::PanelColour{245, 0, 0}));

    GetMessage("BOX TMP=30.1 C", 36);
    EXPECT_EQ(model.Message().text, "BOX TMP=30.1 C");
    EXPECT_EQ(model.Message().colour, (host::PanelColour{0, 122, 228}));
    // Written directly because the Mode helper has no blink. Only four of the ten columns change
    // and the end of GENERATE stays behind, so the text is not checked here.
    Write("\x1b[0;0H\x1b[5m\x1b[33mSTBY\x1b[0m");
    EXPECT_TRUE(model.Mode().blink);
}

TEST_F(PanelModel, GivesTheMessageTheWholeRowWithoutAConcentrationField) {
    GetEntry("NO", "50.0", "PPB", 0);
    // The text runs across column 30, where the entry stood. What is there now is no concentration
    // entry, so the message takes in those columns as well.
    Write("\x1b[0;12H\x1b[36mTRANSMITTING TO COM1 PORT       DONE");
    EXPECT_EQ(model.Message().text, "TRANSMITTING TO COM1 PORT       DONE");
    EXPECT_EQ(model.RowView(0).label.text, ""); // rows cleared
    // A later entry fills the rows again.
    Write("\x1b[0;12H\x1b[0K");
    GetEntry("NO", "49.0", "PPB", 0);
    EXPECT_EQ(model.RowView(0).actual.text, "49.0");
}

TEST(PanelColours, FollowTheScreenForeground) {
    // The index is the second digit of the foreground sequence: 31 gives entry 1, red, and 36
    // gives entry 6. Entries 2 to 6 share one blue.
    const host::PanelColour expected[8] = {{0, 0, 0},     {245, 0, 0},   {0, 122, 228},
                                           {0, 122, 228}, {0, 122, 228}, {0, 122, 228},
                                           {0, 122, 228}, {0, 58, 102}};
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(host::ScreenColour(c), expected[c]) << c;
}

TEST(ConcentrationField, AcceptsOnlyEntries) {
    // An accepted text has a label, "=", a number or one of the words XXXX, OFF and ZERO, then a
    // pair digit; the unit may be absent. The rejected ones each break one part: no pair digit, no
    // label, a label of five letters, no "=", an unknown word, or nothing at all.
    const struct {
        const char* text;
        bool field;
    } cases[] = {
        {"NO=  50.0 PPB0     ", true},
        {"no=  50.0 PPB0", true},
        {"O3=  XXXX PPB1", true},
        {"GAS=   OFF 0", true},
        {"ZR=  ZERO 0", true},
        {"CAL=-1.00 LPM2", true},
        {"NO=5.0", false},
        {"=  50.0 PPB0", false},
        {"NOXYZ=50.0 PPB0", false},
        {"NO   50.0 PPB0", false},
        {"NO=  high PPB0", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host::IsConcentrationField(c.text), c.field) << c.text;
}

TEST_F(PanelModel, LabelsTheSoftKeysAndEnablesOnlyLabelledOnes) {
    // Eight keys share 40 columns, five each, so 35 blanks put SETUP into columns 35 to 39, which
    // belong to key 7.
    Keys(std::string(35, ' ') + "SETUP");
    for (int k = 0; k < 7; ++k)
        EXPECT_FALSE(model.KeyEnabled(k)) << k;
    EXPECT_EQ(model.KeyLabel(7), "SETUP");
    EXPECT_TRUE(model.KeyEnabled(7));
    // Columns 15 to 19 are blank, which leaves key 3 without a label. The padding after CLR also
    // erases SETUP, so key 7 goes dead again.
    Keys(" TEST GEN  SEQ       MSG  CLR ");
    EXPECT_EQ(model.KeyLabel(0), "TEST");
    EXPECT_EQ(model.KeyLabel(1), "GEN");
    EXPECT_EQ(model.KeyLabel(2), "SEQ");
    EXPECT_FALSE(model.KeyEnabled(3));
    EXPECT_EQ(model.KeyLabel(5), "CLR");
    EXPECT_FALSE(model.KeyEnabled(7));
}

TEST_F(PanelModel, ShowsTheBannerAloneAndRestoresOnTheNextScreen) {
    Mode("GENERATE");
    GetEntry("NO", "50.0", "PPB", 0);
    Keys(std::string(35, ' ') + "SETUP");
    // As the boot writes it: ":" and the name centred in 40 columns. Row 1
    // still holds the soft keys.
    Write("\x1b[0;0H\x1b[0K\x1b[0;0H:" + std::string(12, ' ') + "N480 Calibrator" +
          std::string(13, ' '));
    EXPECT_TRUE(model.BannerShowing());
    // The leading colon marks the banner; it is dropped from the text together with the blanks
    // around the name.
    EXPECT_EQ(model.Message().text, "N480 Calibrator");
    EXPECT_EQ(model.Message().colour, host::panel_colours::kBanner);
    EXPECT_EQ(model.Mode().text, "");
    EXPECT_EQ(model.RowView(0).label.text, "");
    EXPECT_FALSE(model.KeyEnabled(7));

    Write("\x1b[2J");
    Write("\x1b[0;0H\x1b[33mSTANDBY   \x1b[1;35HSETUP");
    EXPECT_FALSE(model.BannerShowing());
    EXPECT_EQ(model.Mode().text, "STANDBY");
    EXPECT_TRUE(model.KeyEnabled(7));
}

TEST(PanelModelInput, PadsShortTextsAndDropsMismatchedCodes) {
    host::FrontPanelModel model;
    // The literal is split because a hex escape takes in every hex digit that follows, and A, B
    // and C are hex digits. The text is four characters long instead of 80, and the escape
    // character stays in the field.
    model.ShowScreen("\x1b"
                     "ABC",
                     "");
    EXPECT_EQ(model.Mode().text, "\x1b"
                                 "ABC");
    std::string chars(80, ' ');
    chars.replace(0, 4, "MODE");
    model.ShowScreen(chars, std::string(3, '\xC1')); // codes ignored: colour 0, no blink
    EXPECT_EQ(model.Mode().colour, host::ScreenColour(0));
    EXPECT_FALSE(model.Mode().blink);
    for (int k = 0; k < 8; ++k)
        EXPECT_FALSE(model.KeyEnabled(k));
}

TEST(PanelLamps, FollowTheirRecordsAndBlinkEverySecond) {
    host::FrontPanelModel model;
    const host::LampRecord records[3] = {
        {"ACTIVE_LED", 1}, {"AUTO_TIMER_LED", 2}, {"FAULT_LED", 0}};
    // Asked before the first Tick, so the lamp types do not come from the records.
    EXPECT_EQ(model.LampType(0), 1);
    EXPECT_EQ(model.LampType(2), 0);
    bool lit[4];
    // State 1 is steadily lit, 0 is dark, and 2 blinks: dark on the first tick, lit on the second,
    // and so on.
    for (bool& l : lit) {
        model.Tick(records, 3);
        l = model.LampLit(1);
        EXPECT_TRUE(model.LampLit(0));
        EXPECT_FALSE(model.LampLit(2));
    }
    EXPECT_FALSE(lit[0]);
    EXPECT_TRUE(lit[1]);
    EXPECT_FALSE(lit[2]);
    EXPECT_TRUE(lit[3]);
    EXPECT_EQ(model.LampLabel(0), "ACTIVE");
    // The label ends at the first underscore, so AUTO_TIMER_LED gives AUTO.
    EXPECT_EQ(model.LampLabel(1), "AUTO");
    EXPECT_EQ(model.LampLabel(2), "FAULT");

    const host::LampRecord renamed[1] = {{"OTHER_LED", 0}};
    model.Tick(renamed, 1);
    EXPECT_EQ(model.LampLabel(0), "ACTIVE"); // labels are set once
    EXPECT_FALSE(model.LampLit(0));
    EXPECT_EQ(model.LampState(1), 2); // lamps without a record keep their state
    model.Tick(nullptr, 0);
    // Four ticks in the loop, one with the renamed record and one without records make six; an
    // empty table still counts.
    EXPECT_EQ(model.Ticks(), 6u);
}

} // namespace
