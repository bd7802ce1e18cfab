// The fixture of the keyboard, menu and editor tests: framework, kernel,
// text strings and the keyboard menus built from their resource sources, a
// keyboard driver drawing on a display window, and an activity (a menu or
// an editor) run on its own thread while the test presses keys.
#pragma once

#include "framework/Kernel.h"
#include "frontpanel/display/EANSIDisplayWindow.h"
#include "frontpanel/keyboard/KeyboardModule.h"
#include "frontpanel/messages/TextStrings.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <string>

namespace frontpanel::keyboard::test {

class PanelTest : public ::testing::Test {
protected:
    framework::ModuleOwner<KeyboardModule> keyboard_{KeyboardSlot()};
    framework::ModuleOwner<frontpanel::messages::TextTable> texts_{
        frontpanel::messages::TextsSlot()};
    void SetUp() override;
    void TearDown() override;

    // Loads the menus of resources/keyboard_menus.txt.
    void LoadMenus();
    // Runs `activity` on its own thread; Finish waits for its result.
    void Run(std::function<int()> activity);
    int Finish();
    // Presses a key once the running activity has labelled it.
    void Press(int key);
    // Waits until row 0 (columns 10 to 39, trimmed) or row 1 (40 columns)
    // reads `text`; returns what it reads at the end.
    std::string WaitRow(int row, const std::string& text, int timeoutMs = 5000);
    std::string Row(int row) const;
    // The label of a key as drawn (trimmed).
    std::string Label(int key) const;

    EANSIDisplayWindow window{2, 40, 10};
    KeyboardDriver* kb = nullptr;
    std::future<int> result_;
};

} // namespace frontpanel::keyboard::test
