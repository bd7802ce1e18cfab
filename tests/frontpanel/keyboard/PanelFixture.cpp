/*
 * Runs a menu or editor on a second thread while the test thread presses keys and reads the drawn
 * window. A test calls LoadMenus if it needs menus, then Run, then Press and WaitRow, and takes
 * the return value with Finish. Both threads meet at the driver and the window, so the helpers
 * poll with a deadline instead of assuming that a drawing is complete.
 */
#include "PanelFixture.h"

#include "tests/support/ResourceSources.h"

#include "framework/Kernel.h"
#include "framework/MemoryArchive.h"
#include "framework/ObjectFramework.h"
#include "frontpanel/messages/TextStrings.h"
#include "platform/Clock.h"

#include <chrono>
#include <thread>

namespace frontpanel::keyboard::test {
namespace {

// Strips spaces only. A blank field has no first character, so it returns an empty string before
// substr could throw on npos.
std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

} // namespace

void PanelTest::SetUp() {
    platform::ResetClockForTests();
    framework::InitObjectFramework(97);
    framework::kernel::InitKernel();
    static const std::vector<uint8_t> texts = testsupport::BuiltSection("text_strings.txt");
    framework::MemoryArchive archive(texts);
    ASSERT_TRUE(frontpanel::messages::LoadTextStrings(texts_, archive));
    kb = &InitKeyboardDriver(keyboard_, &window);
}

void PanelTest::LoadMenus() {
    static const std::vector<uint8_t> menus = testsupport::BuiltSection("keyboard_menus.txt");
    framework::MemoryArchive archive(menus);
    ASSERT_TRUE(InitKeyboardMenus(archive));
}

// The activity may still use the keyboard, so the kernel is stopped and the thread waited for
// before anything is released. The valid() test covers tests that never called Run or already
// called Finish, whose get() empties the future.
void PanelTest::TearDown() {
    framework::kernel::StopKernel(0);
    if (result_.valid()) result_.wait();
    ShutdownKeyboard(keyboard_);
    frontpanel::messages::ShutdownTextStrings(texts_);
    framework::kernel::ShutdownKernel();
    framework::ShutdownObjectFramework();
    platform::ResetClockForTests();
}

void PanelTest::Run(std::function<int()> activity) {
    result_ = std::async(std::launch::async, std::move(activity));
}

int PanelTest::Finish() {
    if (result_.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "the activity did not end";
        framework::kernel::StopKernel(0);
    }
    return result_.get();
}

// ASSERT_TRUE leaves only this helper, so the test body goes on after a key without a receiver.
void PanelTest::Press(int key) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!kb->Receiver(key) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(kb->keyPressed(key)) << "key " << key << " has no receiver";
}

// The text holds two rows of 40 characters, so row 1 starts at 40. It stays untrimmed because
// Label cuts it by column: key 2 is columns 10 to 14.
std::string PanelTest::Row(int row) const {
    const std::string all = window.ScreenText(EANSIDisplayWindow::kCharacters).Str();
    return row == 0 ? Trim(all.substr(10, 30)) : all.substr(40, 40);
}

std::string PanelTest::WaitRow(int row, const std::string& text, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string now = Row(row);
    while (now != text && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        now = Row(row);
    }
    return now;
}

std::string PanelTest::Label(int key) const {
    return Trim(Row(1).substr(static_cast<size_t>(key * 5), 5));
}

} // namespace frontpanel::keyboard::test
