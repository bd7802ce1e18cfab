// The sequence editors on the keyboard: a sequence made with EDIT is stored
// and arms the timer; a name another sequence has is refused; the step
// insertion offers a DURATION after a gas step and inserts nothing on EXIT;
// a list held by a running sequence does not open; the pattern edit.
#include "ActionsFixture.h"

#include "actions/OtherActions.h"
#include "actions/SequenceEditors.h"
#include "actions/SequenceList.h"
#include "framework/FormatFlags.h"
#include "framework/FrontPanel.h"
#include "framework/Kernel.h"
#include "frontpanel/display/EANSIDisplayWindow.h"
#include "frontpanel/edit/PanelServices.h"
#include "frontpanel/keyboard/KeyboardModule.h"
#include "storage/StorageModule.h"

#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace actionstest {
namespace {

using namespace actions;
using namespace std::chrono_literals;

// What the test waits for on row 0 (and, where the line alone does not
// tell the screens apart, the key's label), then the key it presses.
struct Step {
    const char* line;
    int key;
    const char* label = nullptr;
};

class SequenceEditors : public ActionsTest {
protected:
    framework::ModuleOwner<frontpanel::keyboard::KeyboardModule> keyboard_{
        frontpanel::keyboard::KeyboardSlot()};
    void SetUp() override {
        ActionsTest::SetUp();
        kb = &frontpanel::keyboard::InitKeyboardDriver(keyboard_, &window);
        ASSERT_TRUE(frontpanel::keyboard::InitKeyboardMenus(storage::FileSystemInstance()));
        services = std::make_unique<frontpanel::edit::PanelServices>(*kb, &out);
        framework::panel::ServicesSlot().Install(services.get());
        AttachSequenceMenus();
    }
    void TearDown() override {
        framework::kernel::StopKernel(0);
        if (result.valid()) result.wait();
        framework::panel::ServicesSlot().Clear();
        services.reset();
        frontpanel::keyboard::ShutdownKeyboard(keyboard_);
        ActionsTest::TearDown();
    }
    std::string Line() const {
        std::string row =
            window.ScreenText(frontpanel::EANSIDisplayWindow::kCharacters).Str().substr(12, 28);
        return row.erase(row.find_last_not_of(' ') + 1);
    }
    std::string Label(int key) const {
        std::string l = window.ScreenText(frontpanel::EANSIDisplayWindow::kCharacters)
                            .Str()
                            .substr(40 + static_cast<size_t>(key) * 5, 5);
        l.erase(0, l.find_first_not_of(' '));
        return l.erase(l.find_last_not_of(' ') + 1);
    }
    // Waits until row 0 starts with `text` (and key `key` reads `label`),
    // then presses `key` (none: -1).
    void PressAt(const std::string& text, int key, const char* label = nullptr) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        auto ready = [&] {
            return Line().rfind(text, 0) == 0 && (key < 0 || kb->Receiver(key)) &&
                   (!label || Label(key) == label);
        };
        while (!ready() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        ASSERT_EQ(Line().substr(0, text.size()), text);
        if (label) {
            ASSERT_EQ(Label(key), label);
        }
        if (key >= 0) {
            ASSERT_TRUE(kb->keyPressed(key)) << key << " at " << text;
        }
    }
    void Play(const std::vector<Step>& steps) {
        for (const Step& s : steps)
            PressAt(s.line, s.key, s.label);
    }
    bool Result() {
        EXPECT_EQ(result.wait_for(10s), std::future_status::ready);
        return result.get();
    }
    std::vector<uint16_t> StepClasses(const Sequence& s) {
        std::vector<uint16_t> ids;
        for (framework::RootObject* step : s.Steps().Members())
            ids.push_back(step->ClassId());
        return ids;
    }

    frontpanel::EANSIDisplayWindow window{2, 40, 10};
    frontpanel::keyboard::KeyboardDriver* kb = nullptr;
    std::unique_ptr<frontpanel::edit::PanelServices> services;
    std::future<bool> result;
};

// INS makes "0" with one STANDBY step; the name steps to "1", the repeat
// count to 2, the timer is enabled (its start is then offered); EXIT
// stores the list, which reads back from the record, and arms the timer.
TEST_F(SequenceEditors, ASequenceMadeWithEditIsStoredAndArmsTheTimer) {
    result = std::async(std::launch::async, [this] { return EditSequenceList(Seqs()); });
    Play({{"END OF SEQUENCES", 3},
          {"NAME:0", 2},
          {"NAME:[0]", 4},
          {"NAME:[1]", 6},
          {"NAME:1", 1},
          {"REPEAT COUNT:1", 2},
          {"REPEAT COUNT:[1]", 4},
          {"REPEAT COUNT:[2]", 6},
          {"REPEAT COUNT:2", 1},
          {"CC INPUT:DISABLED", 1},
          {"CC OUTPUT:DISABLED", 1},
          {"TIMER ENABLE:DISABLED", 2},
          {"TIMER ENABLE:DISABLED", 0, "DISAB"},
          {"TIMER ENABLE:ENABLED", 6, "ENTR"},
          {"TIMER ENABLE:ENABLED", 1, "SET>"},
          {"TIMER START:01-JAN-", 7},
          {"1) SEQ 1, 1 STEP, REP 2", 7},
          {"STORING SEQUENCE DATABASE", -1}});
    EXPECT_TRUE(Result());
    EXPECT_EQ(Seqs().NextTimed(), framework::EString("1"));
    ASSERT_TRUE(Seqs().Load());
    Sequence* s = Seqs().Find("1");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->RepeatCount(), 2);
    EXPECT_TRUE(s->timerEnabled);
    EXPECT_EQ(StepClasses(*s), std::vector<uint16_t>{classid::kStandby});
}

// The timer's interval: days with the digit editor, then hours and minutes.
TEST_F(SequenceEditors, TheTimerDeltaTakesDaysThenHoursAndMinutes) {
    Sequence s;
    s.timerEnabled = true;
    result = std::async(std::launch::async,
                        [&s] { return EditSequenceProperties(s, nullptr, kSequenceBrowseFlags); });
    Play({{"NAME:0", 1},
          {"REPEAT COUNT:1", 1},
          {"CC INPUT:DISABLED", 1},
          {"CC OUTPUT:DISABLED", 1},
          {"TIMER ENABLE:ENABLED", 1, "SET>"},
          {"TIMER START:", 1},
          {"TIMER DELTA:001:00:00", 2},
          {"TIMER DELTA:1 DAYS", 2, "1"},
          {"TIMER DELTA:2 DAYS", 6},
          {"TIMER DELTA:00:00", 1, "0"},
          {"TIMER DELTA:01:00", 6},
          {"TIMER DELTA:002:01:00", 7}});
    EXPECT_TRUE(Result());
    EXPECT_EQ(s.TimerDelta(), 2u * 86400u + 3600u);
}

// Renaming "0" to "1", which another sequence has, is refused; nothing
// changed, so nothing is stored.
TEST_F(SequenceEditors, ANameAnotherSequenceHasIsRefused) {
    ASSERT_EQ(Upload({"SEQBEGIN NAME \"0\" SEQEND SEQBEGIN NAME \"1\" SEQEND"}),
              "New sequence configuration stored.\r\n");
    result = std::async(std::launch::async, [this] { return EditSequenceList(Seqs()); });
    Play({{"1) SEQ 0, 0 STEPS", 5},
          {"NAME:0", 2},
          {"NAME:[0]", 4},
          {"NAME:[1]", 6},
          {"NAME:0", 7, "EXIT"},
          {"1) SEQ 0", 7}});
    EXPECT_FALSE(Result());
    EXPECT_NE(Seqs().Find("0"), nullptr);
    EXPECT_NE(Seqs().Find("1"), nullptr);
}

// The step browser's INS: PURGE proposes a one-minute DURATION after it,
// which EXIT declines; EXIT at the type choice inserts nothing.
TEST_F(SequenceEditors, InsertingAStepOffersADurationAfterAGasStep) {
    struct Case {
        const char* name;
        std::vector<Step> keys;
        std::vector<uint16_t> steps;
        bool changed;
    };
    const std::vector<Case> cases = {
        {"exit at the type",
         {{"1) STANDBY", 3}, {"INSERT STEP:GENERATE", 7}, {"1) STANDBY", 7}},
         {classid::kStandby},
         false},
        {"purge, duration declined",
         {{"1) STANDBY", 3},
          {"INSERT STEP:GENERATE", 1},
          {"INSERT STEP:PURGE", 6},
          {"DURATION:1.0 MIN", 7},
          {"1) PURGE", 7}},
         {classid::kPurge, classid::kStandby},
         true},
        {"purge, duration taken",
         {{"1) STANDBY", 3},
          {"INSERT STEP:GENERATE", 1},
          {"INSERT STEP:PURGE", 6},
          {"DURATION:1.0 MIN", 6},
          {"2) DURATION", 7}},
         {classid::kPurge, classid::kDuration, classid::kStandby},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sequence s;
        s.AddStep(new StandbyAction());
        result = std::async(std::launch::async, [&s] {
            return s.Steps().Edit(nullptr,
                                  kSequenceBrowseFlags & ~framework::fmtflags::kBrowsePrint);
        });
        Play(c.keys);
        EXPECT_EQ(Result(), c.changed);
        EXPECT_EQ(StepClasses(s), c.steps);
    }
}

// PRNT: the listing on the console channel.
TEST_F(SequenceEditors, PrintWritesTheListingToTheConsole) {
    ASSERT_EQ(Upload({"SEQBEGIN NAME \"P\" SEQEND"}), "New sequence configuration stored.\r\n");
    PrintSequenceList(Seqs());
    EXPECT_NE(out.Take().find("PROPERTIES FOR SEQUENCE P:"), std::string::npos);
}

// A running sequence holds shared access: the editor does not open.
TEST_F(SequenceEditors, TheEditorDoesNotOpenWhileTheListIsHeld) {
    ASSERT_TRUE(Seqs().AcquireShared(0));
    EXPECT_FALSE(EditSequenceList(Seqs()));
    Seqs().ReleaseShared();
    EXPECT_EQ(Line(), "");
}

// The pattern edit: enabled with contact 1 closed, then disabled again.
TEST_F(SequenceEditors, ThePatternEditEnablesAndTakesTheDigits) {
    actions::CCPattern pattern;
    bool changed = false;
    auto edit = [&] {
        return EditPattern(*kb, pattern, framework::EString("CC INPUT ENABLE"),
                           framework::EString("CC INPUT"), &changed);
    };
    result = std::async(std::launch::async, edit);
    Play({{"CC INPUT ENABLE:DISABLED", 0, "DISAB"},
          {"CC INPUT ENABLE:ENABLED", 6},
          {"CC INPUT:[0]00000000000", 4},
          {"CC INPUT:[1]00000000000", 6}});
    EXPECT_TRUE(Result());
    EXPECT_TRUE(changed);
    EXPECT_EQ(pattern, actions::CCPattern(0x001, true));

    result = std::async(std::launch::async, edit);
    Play({{"CC INPUT ENABLE:ENABLED", 0, "ENABL"}, {"CC INPUT ENABLE:DISABLED", 6}});
    EXPECT_TRUE(Result());
    EXPECT_TRUE(changed);
    EXPECT_FALSE(pattern.Enabled());
}

} // namespace
} // namespace actionstest
