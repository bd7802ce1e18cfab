// The drive/flow table editor on the keyboard: it edits a copy on the
// override banks, refuses to save a table that is not monotonic (naming
// the failing segment) and leaves the controller off on bank 0.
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
    void SetUp() override {
        FlowTest::SetUp();
        kb = &keyboard::InitKeyboardDriver(&window);
        static const std::vector<uint8_t> menus = testsupport::BuiltSection("keyboard_menus.txt");
        MemoryArchive archive(menus);
        ASSERT_TRUE(keyboard::InitKeyboardMenus(archive));
    }
    void TearDown() override {
        kernel::StopKernel(0);
        if (result.valid()) result.wait();
        keyboard::ShutdownKeyboard();
        FlowTest::TearDown();
    }
    // Row 0 from column 10, as drawn.
    std::string Line() const {
        return window.ScreenText(EANSIDisplayWindow::kCharacters).str().substr(12, 28);
    }
    // Waits until row 0 starts with `text`, then presses `key`.
    void PressAt(const std::string& text, int key) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (Line().rfind(text, 0) != 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        ASSERT_EQ(Line().substr(0, text.size()), text);
        ASSERT_TRUE(kb->keyPressed(key)) << key;
    }

    EANSIDisplayWindow window{2, 40, 10};
    keyboard::KeyboardDriver* kb = nullptr;
    std::future<bool> result;
};

TEST_F(TableEditor, ANonMonotonicTableIsRefusedAndTheControllerEndsOffOnBankZero) {
    const LITable before = Dil1().Table();
    auto* drive = static_cast<AnaOutChannel*>(Dil1().Hardware().drive);
    ASSERT_NE(drive, nullptr);
    result = std::async(std::launch::async, [this] { return flow::EditControllerTable(Dil1()); });

    // Point 0's drive to 300 mV, beyond point 1's 250 mV.
    PressAt("DIL1[0] DRV=0", 2);
    for (const char* shown : {"DIL1 DRIVE[0]:0", "DIL1 DRIVE[0]:100", "DIL1 DRIVE[0]:200"})
        PressAt(shown, 1);
    PressAt("DIL1 DRIVE[0]:300", 6);
    PressAt("DIL1[0] DRV=300", 4); // flow on: bank 1 drives the point
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (drive->valueOfBank(1) != 300.0f && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(drive->selectedBank(), 1);
    EXPECT_FLOAT_EQ(drive->valueOfBank(1), 300.0f);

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

} // namespace
