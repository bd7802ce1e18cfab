/*
 * Runs keyboard menus against the simulated panel: first small menus built in the test, for
 * paging, hiding, selection lists and property lists, then the loaded menu section with its
 * confirmation question. A menu runs beside the test, which presses keys and waits for the rows
 * they produce; Finish gives the result of the run. What EXIT returns depends on the menu: false
 * from a navigation or selection menu, true from a property list in which an edit reported a
 * change.
 */
#include "PanelFixture.h"

#include "frontpanel/edit/Editors.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace frontpanel::keyboard::test {
namespace {

using namespace std::chrono_literals;

class MenuTest : public PanelTest {
protected:
    // A menu of `count` items "I1", "I2", ... with codes 1, 2, ...
    EKeyboardMenu& MakeMenu(uint16_t flags, int count, const char* name = "TEST MENU") {
        menu = std::make_unique<EKeyboardMenu>(name, 1, flags);
        menu->SetDriver(kb);
        for (int i = 1; i <= count; ++i) {
            labels.push_back("I" + std::to_string(i));
            // Item 2, for example, is labelled I2 and gets 102 as its second argument and 2 as its
            // code; Item() finds it by that code.
            auto* item = new EMenuItem(labels.back().c_str(), static_cast<uint16_t>(100 + i),
                                       static_cast<uint16_t>(i));
            item->SetOwner(menu.get());
            menu->Items().Append(item);
        }
        return *menu;
    }
    EMenuItem* Item(int i) { return menu->FindCode(static_cast<uint16_t>(i)); }

    std::unique_ptr<EKeyboardMenu> menu;
    std::vector<std::string> labels;
};

// Ten visible items and EXIT: NEXT, six items, EXIT; NEXT moves the window
// by four, after which PREV, items 5 to 10 and no NEXT are offered.
TEST_F(MenuTest, TenItemsWithExitPageByFour) {
    MakeMenu(menuflag::kExit, 10);
    Run([this] { return menu->Run(0, 0) ? 1 : 0; });
    struct Step {
        int press; // -1: none
        const char* row;
    };
    // Key 0 pages in both directions: it is NEXT on the first page and PREV on the last. Moving by
    // four while six items are shown keeps I5 and I6 on both pages.
    const Step steps[] = {
        {-1, "NEXT  I1   I2   I3   I4   I5   I6  EXIT "},
        {0, "PREV  I5   I6   I7   I8   I9   I10 EXIT "},
        {0, "NEXT  I1   I2   I3   I4   I5   I6  EXIT "},
    };
    for (const Step& s : steps) {
        if (s.press >= 0) Press(s.press);
        EXPECT_EQ(WaitRow(1, s.row), s.row);
    }
    EXPECT_EQ(WaitRow(0, "TEST MENU"), "TEST MENU");
    Press(7);
    EXPECT_EQ(Finish(), 0);
}

// The item's hook hides it after its label was drawn: the key pressed before
// the redraw selects nothing.
TEST_F(MenuTest, AHiddenItemCannotBeSelected) {
    MakeMenu(menuflag::kExit | menuflag::kLeaveOnSelect, 3);
    // The flag is atomic because the test sets it while the running menu's hook reads it.
    std::atomic<bool> hide{false};
    Item(2)->SetUpdateHook([&hide](EMenuItem& item) { item.SetVisibility(ShownIf(!hide.load())); });
    Run([this] { return menu->Run(0, 0) ? 1 : 0; });
    EXPECT_EQ(WaitRow(1, " I1   I2   I3                      EXIT "),
              " I1   I2   I3                      EXIT ");
    hide = true;
    Press(1); // was I2
    // I3 has moved up to key 1 and the menu is still running. Had the press selected I2, the menu
    // would have ended, because it leaves on a selection.
    EXPECT_EQ(WaitRow(1, " I1   I3                           EXIT "),
              " I1   I3                           EXIT ");
    EXPECT_EQ(menu->Current(), nullptr);
    Press(7);
    EXPECT_EQ(Finish(), 0);
}

// 0x1F: a selection list keeps running after a choice, shows it in its
// title, accepts only on ENTR and beeps on EXIT after a choice.
TEST_F(MenuTest, ASelectionListTitlesItsChoiceAndAcceptsOnlyOnEnter) {
    MakeMenu(0x1F, 2, "RANGE");
    Run([this] { return menu->Run(0, 0) ? 1 : 0; });
    EXPECT_EQ(WaitRow(0, "RANGE:INVALID"), "RANGE:INVALID");
    Press(1);
    EXPECT_EQ(WaitRow(0, "RANGE:I2"), "RANGE:I2");
    EXPECT_EQ(WaitRow(1, " I1   I2                      ENTR EXIT "),
              " I1   I2                      ENTR EXIT ");
    // The count is taken after the choice and just before EXIT, so the one extra bell belongs to
    // leaving with a choice that was not accepted.
    const uint64_t bells = window.BellCount();
    Press(7);
    EXPECT_EQ(Finish(), 0);
    EXPECT_EQ(window.BellCount(), bells + 1);

    // The same menu runs a second time. ENTR makes the run return true, and the accepted item can
    // still be read from the menu afterwards.
    Run([this] { return menu->Run(0, 0) ? 1 : 0; });
    Press(0);
    EXPECT_EQ(WaitRow(0, "RANGE:I1"), "RANGE:I1");
    Press(6);
    EXPECT_EQ(Finish(), 1);
    EXPECT_EQ(menu->Current()->Code(), 1);
}

TEST_F(MenuTest, APropertyListRedrawsItsLineEverySecond) {
    // At this scale one panel second lasts 20 ms on the host, so the two redraws awaited below
    // take about 40 ms.
    platform::SetTimeScale(50.0);
    MakeMenu(menuflag::kPropertyList, 2, "PROPS");
    std::atomic<int> calls{0};
    // The first handler builds the shown line and puts a rising number in it, so each redraw can
    // be counted. The second stands for the edit and reports a change by returning true.
    menu->SetPropertyHandlers(
        [&calls](EMenu&, EMenuItem& item, uint32_t) {
            return item.PrimaryName() + framework::EString(":") +
                   framework::EString(std::to_string(++calls).c_str());
        },
        [](EMenu&, EMenuItem&, uint32_t) { return true; }, {});
    Run([this] { return menu->Run(0, 0) ? 1 : 0; });
    EXPECT_EQ(WaitRow(1, "     SET> EDIT                     EXIT "),
              "     SET> EDIT                     EXIT ");
    // No key: the line keeps coming back with fresh values.
    const int seen = calls.load();
    // The deadline only bounds a failing run; the loop normally ends as soon as two more lines
    // have been built.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (calls.load() < seen + 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    EXPECT_GE(calls.load(), seen + 2);
    Press(1);
    // The second item is the last, so SET> is gone and <SET leads back. On the first item it was
    // the other way round.
    EXPECT_EQ(WaitRow(1, "<SET      EDIT                     EXIT "),
              "<SET      EDIT                     EXIT ");
    Press(2); // the edit reports a change
    Press(7);
    EXPECT_EQ(Finish(), 1);
}

class ConfirmTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        // Confirm and FindMenu work on the loaded menus, so these must be in place before a test
        // asks for them.
        LoadMenus();
    }
};

TEST_F(ConfirmTest, TheFirstSelectionAnswersAndCancelIsOfferedOnlyWhenAllowed) {
    struct Case {
        bool allowCancel;
        const char* row;
        int press;
        int answer;
    };
    const Case cases[] = {
        {false, " YES  NO                                ", 1, answer::kNo},
        {true, " YES  NO  CANC                          ", 2, answer::kCancel},
        {true, " YES  NO  CANC                          ", 0, answer::kYes},
    };
    for (const Case& c : cases) {
        Run([&c] { return Confirm(framework::EString("DELETE?"), c.allowCancel); });
        EXPECT_EQ(WaitRow(0, "DELETE?"), "DELETE?");
        EXPECT_EQ(WaitRow(1, c.row), c.row);
        Press(c.press);
        EXPECT_EQ(Finish(), c.answer);
        // The last two cases show the same rows. Without clearing the labels, the wait for the
        // second of them could be met by the row left over from the first.
        kb->clearAllLabels();
    }
}

// Two activities asking at once: the second question waits until the first
// is answered, so neither sees the other's prompt or options.
TEST_F(ConfirmTest, TwoActivitiesNeverShareTheConfirmationMenu) {
    Run([] { return Confirm(framework::EString("FIRST?"), false); });
    EXPECT_EQ(WaitRow(0, "FIRST?"), "FIRST?");
    // The fixture's Run is taken by the first question, so the second gets a thread of its own.
    auto second =
        std::async(std::launch::async, [] { return Confirm(framework::EString("SECOND?"), true); });
    // A timeout is the expected outcome: the second question is still blocked. The first prompt
    // must stand unchanged, and key 2 must be empty because only the second question offers CANC.
    EXPECT_EQ(second.wait_for(100ms), std::future_status::timeout);
    EXPECT_EQ(Row(0), "FIRST?");
    EXPECT_EQ(Label(2), "");
    Press(1);
    EXPECT_EQ(Finish(), answer::kNo);
    EXPECT_EQ(WaitRow(0, "SECOND?"), "SECOND?");
    EXPECT_EQ(WaitRow(1, " YES  NO  CANC                          "),
              " YES  NO  CANC                          ");
    Press(0);
    // The result is fetched only once it is ready, so a second question that never ends is
    // reported here and not waited for in get().
    ASSERT_EQ(second.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(second.get(), answer::kYes);
}

// An unanswered question (the activity ended) never reads as YES.
TEST_F(ConfirmTest, AQuestionLeftUnansweredIsNotAYes) {
    Run([this] {
        KeyboardDriver::Activity test(*kb, kDiagnosticAbort);
        return Confirm(framework::EString("ERASE?"), false);
    });
    EXPECT_EQ(WaitRow(0, "ERASE?"), "ERASE?");
    // The abort is the message this activity ends on, so the menu's wait stops without a key and
    // Confirm has to supply an answer itself.
    kb->PostMessage(kDiagnosticAbort);
    EXPECT_EQ(Finish(), answer::kNo);
}

TEST_F(ConfirmTest, TheMenuSectionLoadsEveryMenuWithItsItemsResolved) {
    EMenuList& menus = *Menus();
    EXPECT_EQ(menus.Count(), 32);
    EMenu* primary = FindMenu(menuid::kMenuPrimarySetup);
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(primary->PrimaryName(), "PRIMARY SETUP MENU");
    EXPECT_EQ(primary->GetFlags(), menuflag::kExit);
    auto* more = static_cast<ESubMenuItem*>(FindItem(menuid::kItemPrimarySetupMore));
    // The cast above is not checked by the language. This assertion ends the test before SubMenu()
    // is called on an item of another class.
    ASSERT_EQ(more->ClassId(), ESubMenuItem::kClassId);
    EXPECT_EQ(more->Owner(), primary);
    EXPECT_EQ(more->SubMenu(), FindMenu(menuid::kMenuSecondarySetup));
    EXPECT_EQ(FindItem(42189)->PrimaryName(), "PASS");
    EXPECT_EQ(FindItem(54601)->PrimaryName(), "VARS");
    EXPECT_EQ(FindItem(38352)->PrimaryName(), "MNT");
    EXPECT_EQ(FindItem(6040)->PrimaryName(), "CFG");
    EXPECT_FALSE(FindItem(menuid::kItemMemoryEras)->Visible());
    EXPECT_EQ(FindItem(menuid::kItemGenerateGptz)->Code(), 48410);
    // Attaching to an item that is no action item changes nothing.
    EXPECT_FALSE(AttachAction(menuid::kItemGenerateAuto, [](EActionMenuItem&) {}));
    EXPECT_FALSE(AttachAction(1, [](EActionMenuItem&) {}));
}

TEST_F(ConfirmTest, ThePrimarySetupMenuShowsItsTitleAndRow) {
    std::atomic<bool> ran{false};
    ASSERT_TRUE(
        AttachAction(menuid::kItemPrimarySetupCfg, [&ran](EActionMenuItem&) { ran = true; }));
    Run([] { return FindMenu(menuid::kMenuPrimarySetup)->Run(0, 0) ? 1 : 0; });
    EXPECT_EQ(WaitRow(0, "PRIMARY SETUP MENU"), "PRIMARY SETUP MENU");
    EXPECT_EQ(WaitRow(1, " GAS  SEQ  CFG  CLK PASS MORE      EXIT "),
              " GAS  SEQ  CFG  CLK PASS MORE      EXIT ");
    // CFG runs its action and the menu stays open, so the next press still reaches it: MORE opens
    // the secondary menu, whose EXIT returns here and not out of the whole run.
    Press(2);
    Press(5);
    EXPECT_EQ(WaitRow(0, "SECONDARY SETUP MENU"), "SECONDARY SETUP MENU");
    Press(7);
    EXPECT_EQ(WaitRow(0, "PRIMARY SETUP MENU"), "PRIMARY SETUP MENU");
    Press(7);
    EXPECT_EQ(Finish(), 0); // EXIT leaves a navigation menu with false
    // Read after Finish, when the menu has ended and the action can no longer be pending.
    EXPECT_TRUE(ran);
}

} // namespace
} // namespace frontpanel::keyboard::test
