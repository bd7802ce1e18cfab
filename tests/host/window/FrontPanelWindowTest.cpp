/*
 * Runs the Qt front panel window against a display that the test writes to itself. Text goes from
 * the display into the window's fields, clicks come back as key codes through keySink, and each
 * Tick moves the blinking on and reads the lamps hook. A global test environment creates the
 * QApplication first, since no widget may exist without one. The last test covers the task list
 * dialog, which needs a running kernel instead of a display.
 */
#include "host/window/FrontPanelDialog.h"

#include "framework/AMXTask.h"
#include "framework/Kernel.h"
#include "frontpanel/display/EANSIDisplayWindow.h"
#include "host/window/TaskListDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QTreeWidget>

#include <string>
#include <thread>
#include <vector>

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Qt chooses its platform plugin while QApplication is constructed, so the variable must
        // be set before that. With "offscreen" the tests need no desktop.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = new QApplication(argc_, argv_);
    }
    void TearDown() override { delete app_; }

private:
    // QApplication keeps references to argc and argv, so both are members that outlive it, and
    // argv ends with a null pointer.
    int argc_ = 1;
    char name_[16] = "window_tests";
    char* argv_[2] = {name_, nullptr};
    QApplication* app_ = nullptr;
};

// Registration happens during static initialization, before the tests run. GoogleTest takes
// ownership of the environment and deletes it; the variable exists only to make the call happen.
[[maybe_unused]] auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

class Window : public ::testing::Test {
protected:
    Window() {
        hooks.display = &display;
        hooks.keySink = [this](uint16_t code) { keys.push_back(code); };
        hooks.lamps = [this](host::LampRecord* out, int max) {
            for (int i = 0; i < max && i < 3; ++i)
                out[i] = lamps[i];
            return 3;
        };
        hooks.pictureDir = "/nonexistent";
        window = std::make_unique<window::FrontPanelDialog>(hooks);
    }
    // Written on another thread, as an instrument task writes.
    void Write(const std::string& text) {
        // The join guarantees that the display holds the text, and processEvents then lets the
        // window handle the update on the GUI thread. Without that call the fields would still
        // show the old screen.
        std::thread writer([&] { display.Write(text.data(), static_cast<int>(text.size())); });
        writer.join();
        QApplication::processEvents();
    }
    static std::string Text(window::PanelText* field) { return field->VisibleText().toStdString(); }

    frontpanel::EANSIDisplayWindow display{2, 40, 10};
    window::WindowHooks hooks;
    std::vector<uint16_t> keys;
    host::LampRecord lamps[3] = {{"ACTIVE_LED", 1}, {"AUTO_LED", 2}, {"FAULT_LED", 0}};
    // Members are destroyed in reverse order, so the window, declared last, goes before the
    // display, keys and lamps that its hooks point to.
    std::unique_ptr<window::FrontPanelDialog> window;
};

TEST_F(Window, ShowsWhatTheDisplayHolds) {
    Write("\x1b[0;0H\x1b[33mGENERATE  \x1b[0;10H  \x1b[31mWDILPRESS         \x1b[36m"
          "\x1b[0;30H\x1b[0K \x1b[37;42mNO=  50.0 PPB0\x1b[36;40m"
          "\x1b[1;35HSETUP");
    EXPECT_EQ(Text(window->ModeField()), "GENERATE");
    EXPECT_EQ(Text(window->MessageField()), "WDILPRESS");
    EXPECT_EQ(window->MessageField()->Field().colour, (host::PanelColour{245, 0, 0}));
    EXPECT_EQ(Text(window->RowField(0, 0)), "NO");
    // The second index picks the part of the row: 0 is the label, 2 the actual reading and 3 the
    // unit.
    EXPECT_EQ(Text(window->RowField(0, 2)), "50.0");
    EXPECT_EQ(Text(window->RowField(0, 3)), "PPB");
    EXPECT_TRUE(window->Key(7)->isEnabled());
    EXPECT_EQ(window->Key(7)->Label().toStdString(), "SETUP");
    for (int k = 0; k < 7; ++k)
        EXPECT_FALSE(window->Key(k)->isEnabled()) << k;
}

TEST_F(Window, ShowsTheScreenAlreadyOnTheDisplayWhenItOpens) {
    // With no window open, nobody is told of the next write. The new window must read the display
    // in its constructor, as no events are processed before the check.
    window.reset();
    display.Write("\x1b[0;0HSTANDBY", 14);
    window = std::make_unique<window::FrontPanelDialog>(hooks);
    EXPECT_EQ(Text(window->ModeField()), "STANDBY");
}

TEST_F(Window, PostsTheKeyCodeOfALabelledButton) {
    Write("\x1b[1;0H TEST \x1b[1;35HSETUP");
    window->Key(7)->click();
    window->Key(0)->click();
    window->Key(3)->click(); // unlabelled: disabled, nothing sent
    // A key code is 0x1000 plus the key's index, so key 7 sends 0x1007. The codes arrive in click
    // order.
    EXPECT_EQ(keys, (std::vector<uint16_t>{0x1007, 0x1000}));
}

TEST_F(Window, BlinksALampInStateTwoEverySecond) {
    std::vector<bool> lit;
    for (int t = 0; t < 4; ++t) {
        window->Tick();
        lit.push_back(window->Lamp(1)->Lit());
        EXPECT_TRUE(window->Lamp(0)->Lit());
        EXPECT_FALSE(window->Lamp(2)->Lit());
    }
    EXPECT_EQ(lit, (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(Text(window->LampLabel(1)), "AUTO");
}

TEST_F(Window, BlinksTheHeldOzoneReading) {
    Write("\x1b[0;30H\x1b[0K \x1b[37;42mO3=\x1b[5m 212.4\x1b[0m PPB1\x1b[36;40m");
    window->Tick(); // even tick: off
    // VisibleText is empty during the dark half of the blink, while the label next to it stays.
    EXPECT_EQ(Text(window->RowField(1, 2)), "");
    EXPECT_EQ(Text(window->RowField(1, 0)), "O3");
    window->Tick();
    EXPECT_EQ(Text(window->RowField(1, 2)), "212.4");
}

TEST_F(Window, StopsListeningWhenClosed) {
    window.reset();
    // The display outlives the window. Reaching the end without a crash is the whole check.
    Write("\x1b[0;0HAFTER"); // must not reach a destroyed window
    SUCCEED();
}

TEST(TaskListWindow, ListsTasksAndSortsByHeading) {
    framework::kernel::InitKernel();
    {
        framework::AMXTask probe([](framework::AMXTask&, const framework::TaskMessage&) {},
                                 "PanelProbe", 40, 900);
        window::TaskListDialog dialog(host::KernelTaskRows);
        QTreeWidget* list = dialog.List();
        ASSERT_EQ(list->topLevelItemCount(), framework::kernel::TaskCount());
        EXPECT_EQ(list->headerItem()->text(3).toStdString(), "Current Priority");
        dialog.SortBy(1);
        // Which tasks exist is up to the kernel, so only the order of neighbouring names is
        // compared.
        for (int r = 1; r < list->topLevelItemCount(); ++r)
            EXPECT_LE(list->topLevelItem(r - 1)->text(1), list->topLevelItem(r)->text(1));
        dialog.RefreshValues();
        EXPECT_EQ(list->topLevelItemCount(), framework::kernel::TaskCount());
    }
    framework::kernel::ShutdownKernel();
}

} // namespace
