/*
 * Checks that code below the front panel can open panel editors without knowing the keyboard
 * driver. The fixture installs a PanelServices object, built on the driver, in a global slot, and
 * the simulator and the date type reach the panel through it. With the slot empty the same calls
 * must return false at once and leave their data alone.
 */
#include "PanelFixture.h"

#include "framework/DateTime.h"
#include "framework/EditContext.h"
#include "frontpanel/edit/PanelServices.h"
#include "io/channels/AppDigitalChannels.h"
#include "io/sim/ESimulatedIODriver.h"

namespace frontpanel::keyboard::test {
namespace {

// The framework, the I/O channels and the simulator reach the panel
// through the services the front-panel module installs.
class LowerLayerEdits : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        services = std::make_unique<frontpanel::edit::PanelServices>(*kb);
        framework::panel::ServicesSlot().Install(services.get());
    }
    void TearDown() override {
        // The slot holds a plain pointer to an object the fixture owns, so it is emptied before
        // the panel is torn down and before that object is destroyed.
        framework::panel::ServicesSlot().Clear();
        PanelTest::TearDown();
    }
    std::unique_ptr<frontpanel::edit::PanelServices> services;
};

TEST_F(LowerLayerEdits, TheSimulatorPanelEditsADigitalInput) {
    io::ESimulatedIODriver device(framework::EString("SIMRBD"), 1, 2, 1, 2, 1);
    Run([&device] { return device.Edit(nullptr, 0) ? 1 : 0; });
    EXPECT_EQ(WaitRow(0, "AIN 0:0"), "AIN 0:0");
    // Key 3 goes to the next kind of channel, key 1 to the next channel of that kind, and key 5
    // opens the edit.
    Press(3);
    EXPECT_EQ(WaitRow(0, "AOUT 0:0"), "AOUT 0:0");
    EXPECT_EQ(Label(5), ""); // outputs are not edited here
    Press(3);
    EXPECT_EQ(WaitRow(0, "DIN 0:OFF"), "DIN 0:OFF");
    Press(1);
    EXPECT_EQ(WaitRow(0, "DIN 1:OFF"), "DIN 1:OFF");
    Press(5);
    EXPECT_EQ(WaitRow(0, "DIN 1:OFF"), "DIN 1:OFF");
    EXPECT_EQ(WaitRow(1, " OFF                          ENTR EXIT "),
              " OFF                          ENTR EXIT ");
    // Key 0 turns OFF into ON and ENTR stores it; EXIT then leaves the simulator panel, not the
    // edit.
    Press(0);
    Press(6);
    EXPECT_EQ(WaitRow(0, "DIN 1:ON"), "DIN 1:ON");
    Press(7);
    EXPECT_EQ(Finish(), 1);
    EXPECT_EQ(device.ReadDigitalInput(1), 1);
}

// 28 February 2023: the 29th is refused (ENTR withdrawn) until the year
// steps to 2024; then the time, seconds cleared.
TEST_F(LowerLayerEdits, TheDateEditorOffersEnterOnlyForARealDay) {
    framework::DateTime when;
    ASSERT_TRUE(when.SetDateTime(2023, 2, 28, 10, 15, 42));
    Run([&when] {
        const bool ok = when.EditDateTime(framework::EString("DATE"), true, true, nullptr, nullptr);
        return ok ? 1 : 0;
    });
    EXPECT_EQ(WaitRow(1, "  2    8   FEB   2    3       ENTR EXIT "),
              "  2    8   FEB   2    3       ENTR EXIT ");
    Press(1);
    EXPECT_EQ(WaitRow(1, "  2    9   FEB   2    3            EXIT "),
              "  2    9   FEB   2    3            EXIT ");
    Press(4);
    EXPECT_EQ(WaitRow(1, "  2    9   FEB   2    4       ENTR EXIT "),
              "  2    9   FEB   2    4       ENTR EXIT ");
    // ENTR on the date leads on to the time, where key 3 is the last minute digit and takes 10:15
    // to 10:16.
    Press(6);
    EXPECT_EQ(WaitRow(1, "  1    0   :1    5            ENTR EXIT "),
              "  1    0   :1    5            ENTR EXIT ");
    Press(3);
    Press(6);
    EXPECT_EQ(Finish(), 1);
    EXPECT_EQ(when.Year(), 2024);
    EXPECT_EQ(when.Day(), 29);
    EXPECT_EQ(when.Minute(), 16);
    EXPECT_EQ(when.Second(), 0);
}

TEST_F(LowerLayerEdits, WithoutThePanelNothingIsEdited) {
    // The edits below are called on the test's own thread, where no key will be pressed, so they
    // must return without waiting.
    framework::panel::ServicesSlot().Clear();
    io::ESimulatedIODriver device(framework::EString("SIMRBD"), 1, 1, 1, 1, 1);
    EXPECT_FALSE(device.Edit(nullptr, 0));
    framework::EString text("ABC");
    EXPECT_FALSE(text.EditText(framework::EString("NAME"), "ABC", 3));
    EXPECT_EQ(text, "ABC");
}

} // namespace
} // namespace frontpanel::keyboard::test
