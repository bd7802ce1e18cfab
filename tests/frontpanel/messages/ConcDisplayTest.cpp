// The concentration field: how a message text is split and laid out, and
// reading the messages while their owners rebind them.
#include "MessageFixture.h"

#include "frontpanel/messages/MessageIds.h"
#include "platform/Clock.h"

#include <atomic>
#include <thread>

namespace frontpanel::messages::test {
namespace {

TEST(ConcField, TextsAreSplitAndLaidOut) {
    const struct {
        const char* text;
        bool target;
        int pair;
        const char* field; // columns 30 to 49
    } cases[] = {
        {"T-GAS=50.0 PPB NO", true, 0, " no=  50.0 PPB0     "},
        {"A-CAL=1.000 LPM", false, 2, " CAL=1.000 LPM2     "},
        {"A-CAL=XXXX LPM", false, 2, " CAL= XXXX LPM2     "},
        {"T-GAS=", true, 0, " gas= XXXX 0        "},
        {"A-O3=12.5 PPB O3", false, 1, " O3=  12.5 PPB1     "},
        {"A-CAL=123456.0 LPM", false, 2, " CAL= XXXX LPM2     "},
        {"NOEQUALS", false, 3, " ___= XXXX 3        "},
        {"T-DIL= LPM", true, 3, " dil= XXXX LPM3     "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EANSIDisplayWindow w(2, 40, 10);
        const framework::EString seq =
            ConcFieldText(SplitConcText(framework::EString(c.text), c.target), c.pair, false);
        w.Write(seq.c_str(), seq.Length());
        const std::string row =
            w.ScreenText(EANSIDisplayWindow::kAllColumns | EANSIDisplayWindow::kCharacters)
                .Str()
                .substr(30, 20);
        EXPECT_EQ(row, c.field);
    }
}

TEST(ConcField, OnlyTheHeldOzoneBlinks) {
    const framework::EString seq =
        ConcFieldText(SplitConcText(framework::EString("A-O3=12.5 PPB O3"), false), 1, true);
    EANSIDisplayWindow w(2, 40, 10);
    w.Write(seq.c_str(), seq.Length());
    EXPECT_TRUE(w.Cell(0, 38) & EANSIDisplayWindow::kBlink);
    EXPECT_FALSE(w.Cell(0, 31) & EANSIDisplayWindow::kBlink);
}

using ConcDisplayTask = MessageTest;

// Clearing the target ozone message takes entries 2 and 3 out together, while entry 7 can still be
// shown.
TEST_F(ConcDisplayTask, OzoneEntriesOnlyWhileTargetOzoneIsActive) {
    Boot(false, false);
    ConcDisplay& cd = *ConcentrationDisplay();
    EXPECT_TRUE(cd.ShowEntry(2));
    Manager().Clear(Manager().FindMessage(msgid::kTargO3));
    EXPECT_FALSE(cd.ShowEntry(2));
    EXPECT_FALSE(cd.ShowEntry(3));
    EXPECT_TRUE(cd.ShowEntry(7));
}

TEST_F(ConcDisplayTask, ValuesComeFromTheOwnersFormatters) {
    Boot(false, false);
    Manager().BindTest(msgid::kTargConc,
                       TextFormatter([](uint32_t) { return framework::EString("50.0 PPB NO"); }));
    ASSERT_TRUE(ConcentrationDisplay()->ShowEntry(0));
    EXPECT_EQ(Row(0).substr(30, 20), " no=  50.0 PPB0     ");
}

// A restart (a standby, ACT>) while a front-panel activity holds row 0
// leaves the field alone; once resumed the cycle draws it again.
TEST_F(ConcDisplayTask, ARestartLeavesASuspendedFieldAlone) {
    Boot(false, false);
    StartDisplayMessages();
    ResumeDisplays();
    platform::AdvanceClockMs(2000);
    SuspendDisplays();
    window.Write("\x1b[0;10H\x1b[0KMENU", 14);
    ConcentrationDisplay()->Restart();
    platform::AdvanceClockMs(10000);
    EXPECT_EQ(Row(0).substr(30, 10), std::string(10, ' '));
    ResumeDisplays();
    platform::AdvanceClockMs(2000);
    EXPECT_NE(Row(0).substr(30, 10), std::string(10, ' '));
}

// The task reads the texts while another task rebinds the formatter: the
// copy is taken under "msgs", so neither side sees a half-replaced one.
TEST_F(ConcDisplayTask, RebindingWhileTheTaskRuns) {
    Boot(false, false);
    StartDisplayMessages();
    ResumeDisplays();
    std::atomic<bool> done{false};
    std::thread rebinder([&] {
        for (int i = 0; i < 2000; ++i) {
            const float v = static_cast<float>(i);
            Manager().BindTest(msgid::kActCalFlow, NumberFormatter([v] { return v; }));
        }
        done = true;
    });
    // This thread shows entry 5 beside the display task, so two readers meet the rebinding.
    while (!done)
        ConcentrationDisplay()->ShowEntry(5);
    rebinder.join();
    // Stopped first, so that the task cannot draw another entry over the one checked next. The
    // last value bound is 1999; its six characters push unit and pair digit one column to the
    // right.
    ConcentrationDisplay()->Stop();
    ASSERT_TRUE(ConcentrationDisplay()->ShowEntry(5));
    EXPECT_EQ(Row(0).substr(30, 20), " CAL=1999.0 LPM2    ");
}

} // namespace
} // namespace frontpanel::messages::test
