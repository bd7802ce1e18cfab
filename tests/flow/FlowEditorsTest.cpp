// The flow editors on the keyboard: the drive/flow table editor edits a
// copy on the override banks, refuses to save a table that is not
// monotonic and leaves the controller off on bank 0; "MFC CONFIGURATION"
// offers its lines by the automatic calibration's state.
#include "FlowFixture.h"

#include "tests/support/ResourceSources.h"

#include "flow/FlowEditors.h"
#include "framework/Kernel.h"
#include "framework/MemoryArchive.h"
#include "frontpanel/display/EANSIDisplayWindow.h"
#include "frontpanel/keyboard/KeyboardModule.h"
#include "io/channels/AnalogChannels.h"

#include <chrono>
#include <future>
#include <thread>

namespace {

using namespace std::chrono_literals;

class TableEditor : public flowtest::FlowTest {
protected:
    framework::ModuleOwner<frontpanel::keyboard::KeyboardModule> keyboard_{
        frontpanel::keyboard::KeyboardSlot()};
    void SetUp() override {
        FlowTest::SetUp();
        kb = &frontpanel::keyboard::InitKeyboardDriver(keyboard_, &window);
        static const std::vector<uint8_t> menus = testsupport::BuiltSection("keyboard_menus.txt");
        framework::MemoryArchive archive(menus);
        ASSERT_TRUE(frontpanel::keyboard::InitKeyboardMenus(archive));
        flow::AttachFlowMenus({});
    }
    void TearDown() override {
        framework::kernel::StopKernel(0);
        if (result.valid()) result.wait();
        frontpanel::keyboard::ShutdownKeyboard(keyboard_);
        FlowTest::TearDown();
    }
    // Row 0 from column 10, as drawn.
    std::string Line() const {
        return window.ScreenText(frontpanel::EANSIDisplayWindow::kCharacters).Str().substr(12, 28);
    }
    // Waits until row 0 starts with `text`, then presses `key`.
    void PressAt(const std::string& text, int key) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (Line().rfind(text, 0) != 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        ASSERT_EQ(Line().substr(0, text.size()), text);
        ASSERT_TRUE(kb->keyPressed(key)) << key;
    }

    // Waits until key `key` is labelled `text`, then presses it (unless
    // `press` is false).
    void PressLabelled(int key, const std::string& text, bool press = true) {
        auto label = [&] {
            const std::string row =
                window.ScreenText(frontpanel::EANSIDisplayWindow::kCharacters).Str();
            std::string l = row.substr(40 + static_cast<size_t>(key) * 5, 5);
            l.erase(0, l.find_first_not_of(' '));
            return l.erase(l.find_last_not_of(' ') + 1);
        };
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (label() != text && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        ASSERT_EQ(label(), text);
        if (press) {
            ASSERT_TRUE(kb->keyPressed(key)) << key;
        }
    }

    frontpanel::EANSIDisplayWindow window{2, 40, 10};
    frontpanel::keyboard::KeyboardDriver* kb = nullptr;
    std::future<bool> result;
};

TEST_F(TableEditor, ANonMonotonicTableIsRefusedAndTheControllerEndsOffOnBankZero) {
    const io::LITable before = Dil1().Table();
    auto* drive = static_cast<io::AnaOutChannel*>(Dil1().Hardware().drive);
    ASSERT_NE(drive, nullptr);
    result = std::async(std::launch::async, [this] { return flow::EditControllerTable(Dil1()); });

    // Point 0's drive to 300 mV, beyond point 1's 250 mV.
    PressAt("DIL1[0] DRV=0", 2);
    for (const char* shown : {"DIL1 DRIVE[0]:0", "DIL1 DRIVE[0]:100", "DIL1 DRIVE[0]:200"})
        PressAt(shown, 1);
    PressAt("DIL1 DRIVE[0]:300", 6);
    PressAt("DIL1[0] DRV=300", 4); // flow on: bank 1 drives the point
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (drive->ValueOfBank(1) != 300.0f && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(drive->selectedBank(), 1);
    EXPECT_FLOAT_EQ(drive->ValueOfBank(1), 300.0f);

    PressAt("DIL1[0] DRV=300", 7);
    PressAt("SAVE CHANGES?", 0);   // YES
    PressAt("DIL1[0] DRV=300", 7); // refused, still editing
    PressAt("SAVE CHANGES?", 1);   // NO discards
    ASSERT_EQ(result.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(result.get());
    EXPECT_FLOAT_EQ(Dil1().Table().XAt(0), before.XAt(0));
    EXPECT_EQ(drive->selectedBank(), 0);
    EXPECT_FALSE(Dil1().IsOn());
}

// With automatic calibration off the period, dwell and limit lines are
// not offered; each controller has its line after CALIBRATE NOW. Switching
// automatic calibration on stores it and offers the period.
TEST_F(TableEditor, TheConfigurationListOffersItsLinesByTheAutomaticCalibration) {
    List().SetAutoCalEnabled(false);
    result = std::async(std::launch::async,
                        [] { return flow::RunMfcConfiguration(flow::kShowAutoCalSettings); });
    PressAt("AUTO-CAL ENABLE:OFF", 1);
    PressAt("CALIBRATE NOW", 1);
    PressAt("DIL1:10.000 LPM", 1);
    PressAt("CAL1:0.1000 LPM", 0);
    PressAt("DIL1:10.000 LPM", 0);
    PressAt("CALIBRATE NOW", 0);
    PressAt("AUTO-CAL ENABLE:OFF", 2);
    PressLabelled(0, "OFF"); // the on/off editor's toggle
    PressLabelled(0, "ON", false);
    PressLabelled(6, "ENTR");
    PressLabelled(1, "SET>"); // the list again

    PressAt("AUTO-CAL PERIOD:30 MIN", 7);
    ASSERT_EQ(result.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(result.get());
    EXPECT_TRUE(List().AutoCalEnabled());
    EXPECT_EQ(shownTexts, std::vector<std::string>{"STORING MFC PROPERTIES"});
}

} // namespace
