#include "host/window/FrontPanelDialog.h"

#include "framework/Boot.h"
#include "host/Assembly.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

// Runs the window's events until the label of `key` reads `text`.
bool WaitForLabel(FrontPanelDialog& window, int key, const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        QApplication::processEvents();
        if (window.Key(key)->Label().toStdString() == text) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// The window's buttons go the way every key press goes: through the
// keyboard driver to the activity that labelled them.
TEST(WindowKeys, TheSetupButtonOpensThePrimarySetupMenu) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("n480-keys-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path old = fs::current_path();
    fs::current_path(dir);
    platform::SetTimeScale(2.0);

    const char* argv[] = {"n480sim", "-r", N480_RESOURCE_IMAGE};
    StartupOptions options;
    ParseResult result;
    ASSERT_FALSE(ParseOptions(3, argv, options, result));
    boot::SetOptions(options);
    HostOptions host;
    host.tcp1Port = 0; // no listening ports: other tests may hold the fixed ones
    host.tcp2Port = 0;
    Assembly assembly(host);
    boot::StartKernel(assembly.Plan());
    ASSERT_TRUE(boot::WaitBootComplete(30000));

    WindowHooks hooks;
    hooks.display = assembly.Display();
    hooks.keySink = [&assembly](uint16_t code) { assembly.PostKey(code); };
    hooks.pictureDir = "/nonexistent";
    FrontPanelDialog window(hooks);

    ASSERT_TRUE(WaitForLabel(window, 7, "SETUP"));
    window.Key(7)->click();
    const char* row[] = {"GAS", "SEQ", "CFG", "CLK", "PASS", "MORE", "", "EXIT"};
    for (int k = 0; k < 8; ++k)
        EXPECT_TRUE(WaitForLabel(window, k, row[k])) << k << ": " << row[k];
    EXPECT_EQ(window.MessageField()->VisibleText().toStdString(), "PRIMARY SETUP MENU");
    window.Key(5)->click();
    EXPECT_TRUE(WaitForLabel(window, 2, "VARS"));
    window.Key(7)->click();
    EXPECT_TRUE(WaitForLabel(window, 0, "GAS"));
    window.Key(7)->click();
    EXPECT_TRUE(WaitForLabel(window, 2, "GEN"));

    boot::ShutdownEntry();
    fs::current_path(old);
    fs::remove_all(dir);
}

} // namespace
