// The two rotations and their keys, and the T and W back end.
#include "MessageFixture.h"

#include "frontpanel/messages/MessageDisplayManager.h"
#include "status/StatusFlag.h"

namespace frontpanel::messages::test {
namespace {

// Tests are chosen by the absence of kWarnings, so this adds no bit and only makes the calls
// readable.
constexpr uint32_t kTests = 0;
constexpr uint32_t kWarn = listopt::kWarnings;

// Each test starts with the display enabled and SYSTEM RESET as the one active warning, so the
// warning rotation is shown until a key or a call changes it.
class Rotation : public MessageTest {
protected:
    void SetUp() override {
        MessageTest::SetUp();
        Boot(false, false);
        ShowFirstMessage();
        ResumeDisplays();
    }
    // The message text takes columns 12 to 29, 18 characters; the two columns before it are left
    // out.
    std::string Field() { return Row(0).substr(12, 18); }
    // Labels are five columns wide, so key 5 is columns 25 to 29.
    std::string Key(int k) { return Row(1).substr(static_cast<size_t>(k * 5), 5); }
    void Press(int k) { Manager().HandleKey(static_cast<uint16_t>(kKeyBase + k)); }
};

TEST_F(Rotation, TestRotationShowsTheActiveTests) {
    EXPECT_EQ(List(kTests | listopt::kNames),
              (std::vector<std::string>{"T: ACTCALFLOW", "T: TARGCALFLOW", "T: ACTDILFLOW",
                                        "T: TARGDILFLOW", "T: CALPRESS", "T: DILPRESS",
                                        "T: ACTCONC", "T: TARGCNC", "T: ACTO3", "T: TARGO3",
                                        "T: TARGFLW", "T: BOXTEMP", "T: CLOCKTIME"}));
    Press(0); // TEST: to the tests
    EXPECT_EQ(Field(), "A-CAL=XXXX LPM    ");
    EXPECT_EQ(Foreground(0, 12), 6); // cyan
    EXPECT_EQ(Key(0), "<TST ");
    EXPECT_EQ(Key(1), "TST> ");
    EXPECT_EQ(Key(5), " MSG ");
    EXPECT_EQ(Key(6), "     ");
    Press(1);
    EXPECT_EQ(Field(), "T-CAL=XXXX LPM    ");
    // The first press goes back from T-CAL to A-CAL, the second wraps to CLOCKTIME, the last name
    // in the list above.
    Press(0);
    Press(0); // backwards past the first wraps to the last active test
    EXPECT_EQ(Manager().ShownMessage(), Msg("CLOCKTIME"));
    Press(5); // MSG: back to the warnings
    EXPECT_EQ(Field(), "SYSTEM RESET      ");
}

// kClear without kMask empties the whole set. kMask alone adds to what is active, so 0x40 joins
// 0x10 and makes two tests; the arrows appear only then, and two steps forward return to the
// start.
TEST_F(Rotation, OneTestHasNoArrowsTwoCycle) {
    Manager().SetByMask(kTests | listopt::kClear, 0);
    Manager().SetByMask(kTests | listopt::kMask, 0x10); // O3GENREF
    Press(0);
    EXPECT_EQ(Key(0), "     ");
    EXPECT_EQ(Key(1), "     ");
    Manager().SetByMask(kTests | listopt::kMask, 0x40); // O3GENDRIVE
    Press(0);
    EXPECT_EQ(Key(0), "<TST ");
    const DisplayMessage* a = Manager().ShownMessage();
    Press(1);
    const DisplayMessage* b = Manager().ShownMessage();
    Press(1);
    EXPECT_NE(a, b);
    EXPECT_EQ(Manager().ShownMessage(), a);
}

// No key is pressed after Activate: a new warning switches the rotation by itself, and the CLR
// label returns with it.
TEST_F(Rotation, WarningWhileTestsAreShownTakesTheField) {
    Press(0);
    ASSERT_FALSE(Manager().ShowingWarnings());
    Manager().Activate(Msg("WBOXTEMP"));
    EXPECT_EQ(Field(), "BOX TEMP WARNING  ");
    EXPECT_EQ(Foreground(0, 12), 1);
    EXPECT_EQ(Key(6), " CLR ");
}

// CLR removes the shown warning and moves to the next. The indicator changes twice in all, on once
// and off once, although two warnings were active, and clearing SYSTEM RESET also withdraws its
// status flag.
TEST_F(Rotation, ClearingTheLastWarningReturnsToTheTestsAndDropsTheIndicator) {
    int changes = 0;
    status::AppStatusFlag present(0, true, 1, [&](status::AppStatusFlag&) { ++changes; });
    Manager().SetWarningsPresentFlag(&present);
    Manager().Activate(Msg("WO3PUMP"));
    EXPECT_TRUE(present.IsActive());
    Press(6); // CLR
    EXPECT_EQ(Field(), "SYSTEM RESET      ");
    Press(6);
    EXPECT_FALSE(present.IsActive());
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(Field(), "A-CAL=XXXX LPM    ");
    EXPECT_FALSE(status::WarningFlag(status::Warning::SysReset)->IsActive());
    Manager().SetByMask(kTests | listopt::kClear, 0);
    EXPECT_EQ(Field(), std::string(18, ' '));
    EXPECT_EQ(Key(0) + Key(5) + Key(6), std::string(15, ' '));
    // The manager holds a pointer to the local flag, so it must let go before the flag is
    // destroyed.
    Manager().SetWarningsPresentFlag(nullptr);
}

TEST_F(Rotation, ListingForms) {
    // Bit 2 is already set by the boot and stays set. The masked clear that follows removes bit 18
    // alone: 0x00040005 becomes 0x00000005.
    Manager().SetByMask(kWarn | listopt::kMask, 0x5 | 0x40000); // bits 0, 2, 18
    EXPECT_EQ(List(kWarn | listopt::kHex), std::vector<std::string>{"W: 0x00040005"});
    Manager().SetByMask(kWarn | listopt::kMask | listopt::kClear, 0x40000);
    EXPECT_EQ(List(kWarn | listopt::kHex), std::vector<std::string>{"W: 0x00000005"});
    // A masked listing ignores whether a message is active: 0x6 selects bits 1 and 2, and DRYER
    // SERVICE is listed although only bits 0 and 2 are set. The compact form below keeps to active
    // messages and puts them on one line.
    EXPECT_EQ(List(kWarn | listopt::kMask, 0x6),
              (std::vector<std::string>{"W: DRYER SERVICE", "W: SYSTEM RESET"}));
    EXPECT_EQ(List(kWarn | listopt::kMask | listopt::kNames, 0x3),
              (std::vector<std::string>{"W: WSYSSERVICE", "W: WDRYERSERVICE"}));
    EXPECT_EQ(List(kWarn | listopt::kCompact),
              std::vector<std::string>{"W: WSYSSERVICE=SYSTEM SERVICE,WSYSRES=SYSTEM RESET"});
    // These totals count active and inactive messages of the built resource, so adding or removing
    // a message there changes them.
    EXPECT_EQ(List(kWarn | listopt::kAll).size(), 25u);
    EXPECT_EQ(List(kTests | listopt::kAll).size(), 29u);
    const std::vector<std::string> compact = List(kTests | listopt::kCompact);
    ASSERT_EQ(compact.size(), 1u);
    EXPECT_EQ(compact[0].rfind("T: ACTCALFLOW=XXXX,TARGCALFLOW=XXXX,", 0), 0u) << compact[0];
}

TEST_F(Rotation, ClearingAWarningWithdrawsItsFlagAfterTheMessageLock) {
    // Every flag handler checks that "msgs" is not held: a batch that took
    // the status lock under "msgs" would invert the lock order.
    bool heldInHandler = false;
    int calls = 0;
    status::AppStatusFlag flag(0, true, 1, [&](status::AppStatusFlag&) {
        ++calls;
        heldInHandler |= Manager().Lock().OwnedByCaller();
    });
    status::AppStatusFlag present(0, true, 1, [&](status::AppStatusFlag&) {
        heldInHandler |= Manager().Lock().OwnedByCaller();
    });
    Manager().SetWarningsPresentFlag(&present);
    // Ties the local flag to the rear board message, so clearing that message has to withdraw this
    // flag.
    DisplayMessage* m =
        Manager().BindWarning(status::InfoOf(status::Warning::RearBoard).messageId, &flag);
    // Each round raises the flag and the message again, then clears by another path: all warnings,
    // a mask, or the single message. Two changes a round over three rounds make the six calls
    // checked below.
    for (int round = 0; round < 3; ++round) {
        flag.SetCondition(true);
        Manager().Activate(m);
        switch (round) {
        case 0:
            Manager().SetByMask(kWarn | listopt::kClear, 0);
            break;
        case 1:
            // Bit 19 is the position of the bound message in the warning mask.
            Manager().SetByMask(kWarn | listopt::kClear | listopt::kMask, 1u << 19);
            break;
        case 2:
            Manager().Clear(m);
            break;
        }
        EXPECT_FALSE(flag.IsActive()) << round;
    }
    EXPECT_EQ(calls, 6);
    EXPECT_FALSE(heldInHandler);
    Manager().SetWarningsPresentFlag(nullptr);
}

// The text is 19 characters for a field of 18, so the display drops the space before LPM while the
// listing keeps it. Column 30 must stay blank, which shows that nothing ran into the concentration
// field.
TEST_F(Rotation, OverlongTextIsFittedIntoItsField) {
    Manager().BindTest(32983, NumberFormatter([] { return 0.05f; }));
    Manager().SetByMask(kTests | listopt::kClear, 0);
    Manager().Activate(Msg("PERMFLOW"));
    EXPECT_EQ(List(kTests), std::vector<std::string>{"T: PERM FLW=0.0500 LPM"});
    EXPECT_EQ(Field(), "PERM FLW=0.0500LPM");
    EXPECT_EQ(Row(0)[30], ' ');
    // Spaces are removed from the right and only until the text fits: "A B C D" goes from 7 to 5
    // characters by losing two, and the first space stays. Without spaces to remove, the end is
    // cut off.
    EXPECT_EQ(AppMessageDisplayManager::FitField(framework::EString("A B C D"), 5), "A BCD");
    EXPECT_EQ(AppMessageDisplayManager::FitField(framework::EString("ABCDEFG"), 5), "ABCDE");
}

} // namespace
} // namespace frontpanel::messages::test
