#include "host/window/FrontPanelDialog.h"

#include "BootedAssembly.h"
#include "frontpanel/display/EANSIDisplayWindow.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <string>

namespace {

std::string Text(window::PanelText* field) {
    return field->VisibleText().toStdString();
}

// The window over the display of a real boot (in a fresh directory, with
// the resource image the build produced).
TEST(BootedWindow, ShowsTheStartupMessageAndTheLabelledKeys) {
    BootedAssembly booted;
    ASSERT_TRUE(booted.Start("window"));
    host::Assembly& assembly = booted.Get();

    window::WindowHooks hooks;
    hooks.display = assembly.Display();
    std::vector<uint16_t> keys;
    hooks.keySink = [&keys](uint16_t code) { keys.push_back(code); };
    hooks.pictureDir = "/nonexistent";
    window::FrontPanelDialog window(hooks);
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
}

} // namespace
