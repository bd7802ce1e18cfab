#include "frontpanel/display/EI2C_HW_DispKeybDevice.h"

#include "framework/StartupOptions.h"
#include "io/i2c/I2CBus.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// On this host's null bus the board never answers: spans, bell and keypad
// each report "not detected" and no key is pressed; the window still
// keeps its text.
TEST(I2CDispKeybDevice, OnTheNullBusEveryTransferReportsNoDevice) {
    framework::StartupOptions options;
    framework::ModuleOwner<io::PCF8584_Device> owner(io::i2c::BusSlot());
    io::PCF8584_Device& bus = io::i2c::CreateBus(owner, nullptr, options);
    frontpanel::EI2C_HW_DispKeybDevice board(&bus, static_cast<uint8_t>(options.displayAddress),
                                             nullptr);
    EXPECT_FALSE(board.WriteSpan(0, 10, "SETUP", 5));
    EXPECT_EQ(board.LastError(), io::i2cerr::kNotDetected);
    EXPECT_FALSE(board.SoundBell());
    int pressed = 0;
    board.StartKeypad([&pressed](int) { ++pressed; });
    board.PollKeys();
    EXPECT_EQ(pressed, 0);
    EXPECT_FALSE(board.WriteSpan(0, 0, "X", 0));
    // The brightness is kept though the board does not answer, rounded to a
    // level the board has.
    EXPECT_FALSE(board.SetIntensity(25));
    EXPECT_EQ(board.LastError(), io::i2cerr::kNotDetected);
    for (const auto& [asked, kept] : {std::pair{25, 25}, {60, 50}, {0, 25}, {130, 100}}) {
        board.SetIntensity(asked);
        EXPECT_EQ(board.Intensity(), kept) << asked;
    }

    frontpanel::EI2C_HW_DisplayWindow window(board);
    window.Write("\x1b[1;35HSETUP", 12);
    EXPECT_EQ(window.VisibleText().Mid(75).Str(), "SETUP");
    owner.Reset();
}

} // namespace
