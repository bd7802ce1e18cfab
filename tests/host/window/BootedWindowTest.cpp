#include "host/window/FrontPanelDialog.h"

#include "framework/Boot.h"
#include "frontpanel/display/EANSIDisplayWindow.h"
#include "host/Assembly.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

std::string Text(PanelText* field) {
    return field->VisibleText().toStdString();
}

// The window over the display of a real boot (in a fresh directory, with
// the resource image the build produced).
TEST(BootedWindow, ShowsTheStartupMessageAndTheLabelledKeys) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("n480-window-" + std::to_string(::getpid()));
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
    std::vector<uint16_t> keys;
    hooks.keySink = [&keys](uint16_t code) { keys.push_back(code); };
    hooks.pictureDir = "/nonexistent";
    FrontPanelDialog window(hooks);
    QApplication::processEvents();

    // One of the start-up warnings, whichever the rotation shows now.
    const std::string message = Text(window.MessageField());
    EXPECT_TRUE(message == "SYSTEM RESET" || message == "DATA INITIALIZED" ||
                message == "CONFIG INITIALIZED")
        << message;
    EXPECT_EQ(window.Key(0)->Label().toStdString(), "TEST");
    EXPECT_TRUE(window.Key(0)->isEnabled());
    EXPECT_FALSE(window.Key(1)->isEnabled());
    window.Key(0)->click();
    QApplication::processEvents();
    EXPECT_EQ(keys, std::vector<uint16_t>{0x1000});

    boot::ShutdownEntry();
    fs::current_path(old);
    fs::remove_all(dir);
}

} // namespace
