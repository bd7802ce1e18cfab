// "STEP SUPPRESSION PROPERTIES" on the keyboard: a change is applied and
// stored at once in "CONFIG/N480 STEP-4", so the photometer made anew loads
// it; with step suppression off only its switch is offered.
#include "framework/Kernel.h"
#include "frontpanel/display/EANSIDisplayWindow.h"
#include "frontpanel/keyboard/KeyboardModule.h"
#include "ozone/OzoneMenus.h"
#include "ozone/OzoneModule.h"
#include "status/StatusFlag.h"
#include "status/StatusModule.h"
#include "storage/StorageModule.h"
#include "tests/support/CommandRegistries.h"
#include "tests/support/InstrumentBase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace ozone {
namespace {

using namespace std::chrono_literals;

class StepMenuTest : public ::testing::Test {
protected:
    testsupport::CommandRegistries registries_; // first: goes last
    framework::ModuleOwner<frontpanel::keyboard::KeyboardModule> keyboard_{
        frontpanel::keyboard::KeyboardSlot()};
    OzoneOwners ozone_;
    status::StatusOwners statusFlags_;
    void SetUp() override {
        testsupport::BaseOptions o;
        o.tag = "stepmenu";
        o.resourceImage = N480_RESOURCE_IMAGE;
        o.timeScale = 100.0; // the storing message's two seconds
        o.texts = true;
        ASSERT_TRUE(base_.Start(o));
        status::InitStatusFlags(statusFlags_);
        status::CreateStatusFlags();
        kb_ = &frontpanel::keyboard::InitKeyboardDriver(keyboard_, &window_);
        ASSERT_TRUE(frontpanel::keyboard::InitKeyboardMenus(storage::FileSystemInstance()));
        InitPhotometer(ozone_, storage::FileSystemInstance());
        AttachStepSuppressionMenu();
    }
    void TearDown() override {
        framework::kernel::StopKernel(0);
        if (result_.valid()) result_.wait();
        ShutdownOzone(ozone_);
        frontpanel::keyboard::ShutdownKeyboard(keyboard_);
        status::ShutdownStatus(statusFlags_);
        base_.Stop();
    }
    std::string Row(int row) const {
        const std::string screen =
            window_.ScreenText(frontpanel::EANSIDisplayWindow::kCharacters).Str();
        return row == 0 ? screen.substr(12, 28) : screen.substr(40, 40);
    }
    // Waits until row 0 starts with `text` and row 1 holds `label`, then
    // presses `key`.
    void Press(const std::string& text, const std::string& label, int key) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while ((Row(0).rfind(text, 0) != 0 || Row(1).find(label) == std::string::npos) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        ASSERT_EQ(Row(0).substr(0, text.size()), text);
        ASSERT_NE(Row(1).find(label), std::string::npos) << Row(1);
        ASSERT_TRUE(kb_->keyPressed(key)) << key;
    }

    testsupport::InstrumentBase base_;
    frontpanel::EANSIDisplayWindow window_{2, 40, 10};
    frontpanel::keyboard::KeyboardDriver* kb_ = nullptr;
    std::future<bool> result_;
};

TEST_F(StepMenuTest, SwitchingStepSuppressionOffIsStoredAndHidesTheOtherLines) {
    result_ = std::async(std::launch::async, [] { return RunStepSuppressionMenu(); });
    Press("STEP SUPPRESSION:ON", "SET>", 1);
    Press("STEP THRESHOLD:0.020%", "EDIT", 0);
    Press("STEP SUPPRESSION:ON", "EDIT", 2);
    Press("STEP SUPPRESSION:ON", "ENTR", 0); // the on/off editor
    Press("STEP SUPPRESSION:OFF", "ENTR", 6);
    // The menu's own screen again (its EDIT label, not the editor's ENTR),
    // then EXIT; no SET>: the rest is hidden.
    Press("STEP SUPPRESSION:OFF", "EDIT", 7);
    ASSERT_EQ(result_.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(result_.get());
    EXPECT_FALSE(PhotometerInstance()->Steps().Config().enabled);
    EXPECT_EQ(Row(1).find("SET>"), std::string::npos);

    ShutdownOzone(ozone_); // made anew, it loads the stored settings
    InitPhotometer(ozone_, storage::FileSystemInstance());
    EXPECT_FALSE(PhotometerInstance()->Steps().Config().enabled);
    EXPECT_FLOAT_EQ(PhotometerInstance()->Steps().Config().thresholdPct, 0.02f);
}

} // namespace
} // namespace ozone
