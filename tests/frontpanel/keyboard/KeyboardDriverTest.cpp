#include "PanelFixture.h"

#include "frontpanel/edit/Editors.h"

namespace frontpanel::keyboard::test {
namespace {

class KeyboardDriverTest : public PanelTest {};

TEST_F(KeyboardDriverTest, LabelsAreCentredInTheirFieldAndRouteToTheLabellersExchange) {
    framework::AMXMesgExchange own("msgq", 10);
    kb->setLabel(0, framework::EString("GAS"));
    kb->setLabel(4, framework::EString("PASS"), &own);
    kb->setLabel(7, framework::EString("LONGER"));
    EXPECT_EQ(Row(1), " GAS                PASS           LONGE");
    EXPECT_EQ(kb->Receiver(0), &kb->StandardQueue());
    EXPECT_EQ(kb->Receiver(4), &own);
    EXPECT_TRUE(kb->keyPressed(4));
    EXPECT_EQ(own.ReceiveValue(-1), 0x1004);
    EXPECT_EQ(kb->StandardQueue().Pending(), 0);
}

TEST_F(KeyboardDriverTest, ClearedOrUnlabelledKeysDropTheirPresses) {
    for (int k = 0; k < 8; ++k)
        kb->setLabel(k, framework::EString("K"));
    kb->clearLabels(2, 5);
    EXPECT_EQ(Row(1), "  K    K                        K    K  ");
    for (int k = 2; k <= 5; ++k)
        EXPECT_FALSE(kb->keyPressed(k)) << k;
    kb->setLabel(3, framework::EString()); // an empty label clears
    EXPECT_FALSE(kb->keyPressed(3));
    EXPECT_FALSE(kb->keyPressed(8));
    EXPECT_FALSE(kb->keyPressed(-1));
    EXPECT_EQ(kb->StandardQueue().Pending(), 0);
}

// A remote diagnostic start arriving while an editor waits is not lost: the
// editor goes on, and the main loop gets the message afterwards.
TEST_F(KeyboardDriverTest, MessagesThatAreNoKeysReachTheLoopThatHandlesThem) {
    int token = 0;
    kb->setLabel(6, framework::EString("ENTR"));
    ASSERT_TRUE(kb->PostMessage(kDiagnosticStart, &token));
    kb->keyPressed(6);
    EXPECT_EQ(kb->waitKey(1000), 6);
    PanelMessage m;
    ASSERT_TRUE(kb->NextMessage(m, -1));
    EXPECT_EQ(m.code, kDiagnosticStart);
    EXPECT_EQ(m.context, &token);
    EXPECT_FALSE(kb->NextMessage(m, -1));
}

// A prompt that waits for ENTR inside a remote test (no one at the panel)
// ends when the test's abort arrives; the abort still reaches the test.
TEST_F(KeyboardDriverTest, APromptWaitEndsWithItsActivity) {
    Run([this] {
        KeyboardDriver::Activity test(*kb, kDiagnosticAbort);
        const int key = frontpanel::edit::showPrompt(*kb, framework::EString("PRESS ENTR"),
                                                     frontpanel::edit::prompt::kWaitEnter);
        PanelMessage m;
        const bool got = kb->NextMessage(m, 1000);
        return key * 100000 + (got ? m.code : 0) + (test.Ended() ? 1 : 0) * 10000;
    });
    EXPECT_EQ(WaitRow(0, "PRESS ENTR"), "PRESS ENTR");
    ASSERT_TRUE(kb->PostMessage(kDiagnosticAbort));
    EXPECT_EQ(Finish(), 0 * 100000 + 10000 + kDiagnosticAbort);
}

TEST_F(KeyboardDriverTest, WaitsEndWhenTheRunStops) {
    Run([this] { return kb->waitKey(0); });
    framework::kernel::StopKernel(0);
    EXPECT_EQ(Finish(), KeyboardDriver::kEnded);
}

} // namespace
} // namespace frontpanel::keyboard::test
