/*
 * Boots the instrument and operates its setup menu through the window's buttons. A click travels
 * through keySink and PostKey into the instrument, and the answer returns as new key labels on the
 * display. That happens outside the test's own thread, so each step waits for a label before the
 * next click.
 */
#include "host/window/FrontPanelDialog.h"

#include "BootedAssembly.h"
#include "frontpanel/display/EANSIDisplayWindow.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <chrono>
#include <string>
#include <thread>

namespace {

// Runs the window's events until the label of `key` reads `text`.
bool WaitForLabel(window::FrontPanelDialog& window, int key, const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        // No event loop runs here, so without this call the labels would not change during the
        // wait.
        QApplication::processEvents();
        if (window.Key(key)->Label().toStdString() == text) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// The window's buttons go the way every key press goes: through the
// keyboard driver to the activity that labelled them.
TEST(WindowKeys, TheSetupButtonOpensThePrimarySetupMenu) {
    BootedAssembly booted;
    ASSERT_TRUE(booted.Start("keys"));
    host::Assembly& assembly = booted.Get();

    window::WindowHooks hooks;
    hooks.display = assembly.Display();
    // The assembly belongs to booted, which is declared before the window and therefore outlives
    // it and this reference.
    hooks.keySink = [&assembly](uint16_t code) { assembly.PostKey(code); };
    hooks.pictureDir = "/nonexistent";
    window::FrontPanelDialog window(hooks);

    // A button without a label is disabled and ignores clicks, so the press has to wait for SETUP.
    ASSERT_TRUE(WaitForLabel(window, 7, "SETUP"));
    window.Key(7)->click();
    const char* row[] = {"GAS", "SEQ", "CFG", "CLK", "PASS", "MORE", "", "EXIT"};
    for (int k = 0; k < 8; ++k)
        EXPECT_TRUE(WaitForLabel(window, k, row[k])) << k << ": " << row[k];
    EXPECT_EQ(window.MessageField()->VisibleText().toStdString(), "PRIMARY SETUP MENU");
    window.Key(5)->click();
    EXPECT_TRUE(WaitForLabel(window, 2, "VARS"));
    // Key 7 goes back one level per press: first to the page with GAS, then out of the menu.
    window.Key(7)->click();
    EXPECT_TRUE(WaitForLabel(window, 0, "GAS"));
    window.Key(7)->click();
    EXPECT_TRUE(WaitForLabel(window, 2, "GEN"));
}

} // namespace
