/*
 * Tests the panel's value editors on two levels. The digit entry and the text boxes are called
 * directly, without a panel, to check their layout, stepping and limits. The complete editors are
 * started with Run and wait for keys while the test presses them, so each press is followed where
 * needed by a wait for the row it should produce. Finish then gives the editor's result as a
 * number. In these editors key 6 is ENTR and key 7 is EXIT.
 */
#include "PanelFixture.h"

#include "frontpanel/edit/Beeper.h"
#include "frontpanel/edit/DigitEntry.h"
#include "frontpanel/edit/Editors.h"
#include "frontpanel/edit/TextEditBox.h"

#include <chrono>

namespace frontpanel::keyboard::test {
namespace {

using namespace std::chrono_literals;

std::vector<std::string> Keys(const frontpanel::edit::DigitEntry& e) {
    std::vector<std::string> out;
    for (const framework::EString& k : e.Keys())
        out.push_back(k.Str());
    return out;
}

// The layout of the digit editor: one key per character, the point joined
// to the digit after it, the budget fitted to the largest magnitude.
TEST(DigitEntry, LaysOutOneKeyPerDigit) {
    struct Case {
        float value, low, high;
        int decimals;
        const char* text;
        std::vector<std::string> keys;
        int decimalsUsed;
    };
    // No case needs more than six keys, sign included, which leaves keys 6 and 7 free. For 1.5 up
    // to 100, three keys go to the whole digits, so of the six decimals asked for only three
    // remain. For a limit of 1000000 the seven digits are cut to six, which still hold 42.
    const Case cases[] = {
        {800, 0, 5000, 0, "0800", {"0", "8", "0", "0"}, 0},
        {0, -100, 100, 1, "+000.0", {"+", "0", "0", "0", ".0"}, 1},
        {-2.5f, -10, 10, 3, "-02.500", {"-", "0", "2", ".5", "0", "0"}, 3},
        {1.5f, 0, 100, 6, "001.500", {"0", "0", "1", ".5", "0", "0"}, 3},
        {42, 0, 1000000, 0, "000042", {"0", "0", "0", "0", "4", "2"}, 0},
    };
    for (const Case& c : cases) {
        frontpanel::edit::DigitEntry e(c.value, c.low, c.high, c.decimals);
        EXPECT_EQ(e.Text().Str(), c.text) << c.text;
        EXPECT_EQ(Keys(e), c.keys) << c.text;
        EXPECT_EQ(e.Decimals(), c.decimalsUsed) << c.text;
        EXPECT_TRUE(e.canAccept()) << c.text;
    }
}

TEST(DigitEntry, StepsDigitsAndSignAndRefusesValuesOutOfRange) {
    frontpanel::edit::DigitEntry e(800, 0, 5000, 0);
    // Key 0 is the thousands digit: six steps take 0800 to 6800, above the limit of 5000. The
    // entry still shows and returns such a value but refuses to accept it.
    for (int i = 0; i < 6; ++i)
        e.Step(0);
    EXPECT_EQ(e.Text().Str(), "6800");
    EXPECT_FLOAT_EQ(e.Value(), 6800.0f);
    EXPECT_FALSE(e.canAccept());
    for (int i = 0; i < 4; ++i)
        e.Step(0); // 9 -> 0 wraps
    EXPECT_EQ(e.Text().Str(), "0800");
    frontpanel::edit::DigitEntry s(0, -100, 100, 1);
    // With a range that goes below zero key 0 is the sign, and key 4 is the joined ".0", which
    // steps to ".1". This entry has five keys, so a step on key 5 is refused.
    s.Step(0);
    s.Step(4);
    EXPECT_EQ(s.Text().Str(), "-000.1");
    EXPECT_FLOAT_EQ(s.Value(), -0.1f);
    EXPECT_FALSE(s.Step(5));
}

// A value wider than the budget starts the editor from 0; accepting that
// untouched 0 would silently replace the value, so ENTR waits for an edit.
TEST(DigitEntry, AValueItCannotShowIsNotAcceptedAsZero) {
    // 2000000 has seven digits and only six fit, although the value itself lies in the range.
    frontpanel::edit::DigitEntry e(2000000, 0, 5000000, 0);
    EXPECT_TRUE(e.StartedFromZero());
    EXPECT_EQ(e.Text().Str(), "000000");
    EXPECT_FALSE(e.canAccept());
    e.Step(5);
    EXPECT_TRUE(e.canAccept());
    EXPECT_FLOAT_EQ(e.Value(), 1.0f);
}

TEST(TextEditBox, EditingABCWithMaximumThreeOffersNoInsertAndStopsOnC) {
    frontpanel::edit::TextEditBox box(framework::EString("ABC"), framework::EString("NAME"), 3);
    struct Step {
        bool canInsert, canRight, canLeft;
        const char* shown;
    };
    // At the maximum length the cursor stops on the last character, since a place behind it could
    // not be filled. Deleting C frees that place: the cursor then stands behind B and inserting is
    // offered again.
    const Step steps[] = {
        {false, true, false, "NAME:[A]BC"},
        {false, true, true, "NAME:A[B]C"},
        {false, false, true, "NAME:AB[C]"},
    };
    for (const Step& s : steps) {
        box.adjustWindow();
        EXPECT_EQ(box.Describe(0).Str(), s.shown);
        EXPECT_EQ(box.canInsert(), s.canInsert) << s.shown;
        EXPECT_EQ(box.canMoveLeft(), s.canLeft) << s.shown;
        EXPECT_EQ(box.canMoveRight(), s.canRight) << s.shown;
        if (box.canMoveRight()) box.moveRight();
    }
    box.deleteChar();
    box.adjustWindow();
    EXPECT_EQ(box.Describe(0).Str(), "NAME:AB[]");
    EXPECT_TRUE(box.canInsert());
}

TEST(TextEditBox, TheIntegerBoxTakesASignOnlyFirstAndAcceptsOnlyInRange) {
    frontpanel::edit::IntegerEditBox box(framework::EString(""), framework::EString("N"), 8,
                                         framework::EString("MV"), -50, 50);
    EXPECT_FALSE(box.canAccept()); // empty
    box.adjustWindow();
    box.insertChar(); // '0' at position 0, where the sign may stand
    // Where a sign may stand the cycle holds more than the ten digits, and eleven steps lead from
    // '0' to '-'.
    for (int i = 0; i < 11; ++i)
        box.cycleChar();
    EXPECT_EQ(box.Text().Str(), "-");
    EXPECT_FALSE(box.canInsert()); // not in front of the sign
    box.moveRight();
    box.adjustWindow();
    box.insertChar();
    // Twenty steps are two full rounds of the ten digits, so the character is '0' again.
    for (int i = 0; i < 20; ++i)
        box.cycleChar(); // digits only: never a sign here
    EXPECT_EQ(box.Text().Str(), "-0");
    EXPECT_TRUE(box.canAccept());
    // The first two lie just outside -50 to 50, the next two hold no digit, and the last has its
    // sign behind the digit.
    for (const char* t : {"51", "-51", "+", "", "1-"}) {
        frontpanel::edit::IntegerEditBox b(framework::EString(t), framework::EString("N"), 8,
                                           framework::EString(), -50, 50);
        EXPECT_FALSE(b.canAccept()) << t;
    }
    EXPECT_EQ(box.Describe(0).Str(), "N:-[0] MV");
}

class EditorTest : public PanelTest {};

TEST_F(EditorTest, TheDigitEditorOffersEnterOnlyInRange) {
    Run([this] {
        float v = 800;
        const bool ok = frontpanel::edit::editNumber(*kb, v, 0, 5000, framework::EString("FLOW"),
                                                     framework::EString("MV"), 0);
        // A cancelled edit gives -1, which cannot be mistaken for a value in 0 to 5000.
        return ok ? static_cast<int>(v) : -1;
    });
    EXPECT_EQ(WaitRow(1, "  0    8    0    0            ENTR EXIT "),
              "  0    8    0    0            ENTR EXIT ");
    EXPECT_EQ(WaitRow(0, "FLOW:800 MV"), "FLOW:800 MV");
    for (int i = 0; i < 6; ++i)
        Press(0);
    // 6800 is out of range, so the ENTR label disappears while EXIT stays. The upper row shows the
    // value without its leading zero, the keys show every digit.
    EXPECT_EQ(WaitRow(1, "  6    8    0    0                 EXIT "),
              "  6    8    0    0                 EXIT ");
    EXPECT_EQ(WaitRow(0, "FLOW:6800 MV"), "FLOW:6800 MV");
    for (int i = 0; i < 5; ++i)
        Press(0); // 7, 8, 9, 0, 1
    EXPECT_EQ(WaitRow(0, "FLOW:1800 MV"), "FLOW:1800 MV");
    Press(6);
    EXPECT_EQ(Finish(), 1800);
}

TEST_F(EditorTest, ACancelledEditBeepsOnlyAfterAChange) {
    struct Case {
        int presses;
        uint64_t beeps;
    };
    for (const Case c : {Case{0, 0}, Case{1, 1}}) {
        // The beep count runs on across cases and tests, so only the difference is compared.
        const uint64_t before = frontpanel::edit::BeepCount();
        Run([this] {
            bool v = false;
            return frontpanel::edit::editOnOff(*kb, v, framework::EString("PUMP:"),
                                               framework::EString("OFF"), framework::EString("ON"))
                       ? 1
                       : 0;
        });
        EXPECT_EQ(WaitRow(0, "PUMP:OFF"), "PUMP:OFF");
        for (int i = 0; i < c.presses; ++i)
            Press(0);
        EXPECT_EQ(WaitRow(0, c.presses % 2 ? "PUMP:ON" : "PUMP:OFF"),
                  c.presses % 2 ? "PUMP:ON" : "PUMP:OFF");
        Press(7);
        EXPECT_EQ(Finish(), 0);
        EXPECT_EQ(frontpanel::edit::BeepCount() - before, c.beeps) << c.presses;
    }
}

TEST_F(EditorTest, TheCodeEditorStepsEachCharacterAndKeepsThoseBeforeTheFirstDash) {
    Run([this] {
        framework::EString code("A9");
        // Unused places are shown as dashes up to the width of 4, and the result is cut at the
        // first dash: "B0--" comes back as "B0".
        return frontpanel::edit::editCode(*kb, code, framework::EString("ID"), 4) && code == "B0"
                   ? 1
                   : 0;
    });
    EXPECT_EQ(WaitRow(0, "ID:A9--"), "ID:A9--");
    Press(0);
    Press(1); // 9 -> A? no: the set is digits then letters: 9 -> A
    EXPECT_EQ(WaitRow(0, "ID:BA--"), "ID:BA--");
    // From A, 25 steps reach Z, one more the dash and one more 0, which makes 27.
    for (int i = 0; i < 27; ++i)
        Press(1); // A ... Z, then '-', then '0'
    EXPECT_EQ(WaitRow(0, "ID:B0--"), "ID:B0--");
    Press(6);
    EXPECT_EQ(Finish(), 1);
}

TEST_F(EditorTest, TheBitEditorTogglesItsItemsAndMasksTheRest) {
    const frontpanel::edit::BitItem items[] = {{0x1, 0, "A"}, {0x4, 0, "C"}};
    Run([this, &items] {
        // Bit 0x10 belongs to neither item, so it is missing from the result. A stays on and C is
        // switched on: 0x1 | 0x4 gives 0x5.
        uint32_t v = 0x10 | 0x1;
        return frontpanel::edit::editBits(*kb, framework::EString("OPT"), v, items, 2, 0)
                   ? static_cast<int>(v)
                   : -1;
    });
    EXPECT_EQ(WaitRow(0, "OPT A:ON"), "OPT A:ON");
    // Key 1 goes to the next item and key 2 toggles the one shown.
    Press(1);
    EXPECT_EQ(WaitRow(0, "OPT C:OFF"), "OPT C:OFF");
    Press(2);
    EXPECT_EQ(WaitRow(0, "OPT C:ON"), "OPT C:ON");
    Press(6);
    EXPECT_EQ(Finish(), 0x5);
}

TEST_F(EditorTest, APromptWithOptions23BeepsClearsTheKeysAndStaysTwoSeconds) {
    platform::SetTimeScale(20.0);
    // An old label is set first, so that the blank lower row at the end shows that the prompt
    // cleared it.
    kb->setLabel(3, framework::EString("OLD"));
    const uint64_t before = frontpanel::edit::BeepCount();
    const auto start = std::chrono::steady_clock::now();
    Run([this] { return frontpanel::edit::showPrompt(*kb, framework::EString("STORING"), 0x23); });
    EXPECT_EQ(Finish(), 0);
    const auto hostMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
    // At a time scale of 20 the two seconds last 100 ms on the host; 5 ms are allowed for
    // rounding, so at least 95 must have passed.
    EXPECT_GE(hostMs, 2000 / 20 - 5);
    EXPECT_EQ(Row(0), "STORING");
    EXPECT_EQ(Row(1), std::string(40, ' '));
    EXPECT_EQ(frontpanel::edit::BeepCount(), before + 1);
}

TEST_F(EditorTest, TheTextEditorInsertsAndCyclesThroughItsCharacterSet) {
    Run([this] {
        framework::EString t("A");
        return frontpanel::edit::EditCharset(*kb, t, framework::EString("N"), 4,
                                             framework::EString("AB")) &&
                       t == "BA"
                   ? 1
                   : 0;
    });
    EXPECT_EQ(WaitRow(0, "N:[A]"), "N:[A]");
    // The new A pushes the old one to the right and the cursor stays on it, so key 4 changes the
    // new character only.
    Press(2); // INS puts the set's first character at the cursor
    EXPECT_EQ(WaitRow(0, "N:[A]A"), "N:[A]A");
    Press(4); // A -> B
    EXPECT_EQ(WaitRow(0, "N:[B]A"), "N:[B]A");
    Press(6);
    EXPECT_EQ(Finish(), 1);
}

} // namespace
} // namespace frontpanel::keyboard::test
