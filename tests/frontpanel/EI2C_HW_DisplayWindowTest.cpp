/*
 * Drives the display window with escape text and checks what reaches the bus, which is replaced by
 * a recorder that keeps each span and counts bells. Write only changes the window's own cells;
 * nothing is sent until RunUpdate, whose argument says whether the blink phase turns. A second
 * update without new text must send nothing.
 */
#include "frontpanel/display/EI2C_HW_DisplayWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Span {
    int row;
    int column;
    std::string text;
};

class RecordingBus : public frontpanel::I2CDisplayBus {
public:
    bool WriteSpan(int row, int column, const char* text, int count) override {
        spans.push_back({row, column, std::string(text, static_cast<size_t>(count))});
        return true;
    }
    bool SoundBell() override {
        ++bells;
        return true;
    }
    std::vector<Span> spans;
    int bells = 0;
};

class I2CDisplay : public ::testing::Test {
protected:
    void Write(const std::string& s) { window.Write(s.data(), static_cast<int>(s.size())); }
    RecordingBus bus;
    frontpanel::EI2C_HW_DisplayWindow window{bus};
};

TEST_F(I2CDisplay, SendsTheChangedSpanOfEachRowOnce) {
    // A stands at column 3, B at 4 and C at 9, so one span of seven characters covers 3 to 9 with
    // the four blanks between. Z is at 39, the last visible column; the text written at column 44
    // is never sent.
    Write("\x1b[0;3HAB\x1b[0;9HC\x1b[1;39HZ\x1b[1;44Hhidden");
    window.RunUpdate(false);
    ASSERT_EQ(bus.spans.size(), 2u);
    EXPECT_EQ(bus.spans[0].row, 0);
    EXPECT_EQ(bus.spans[0].column, 3);
    EXPECT_EQ(bus.spans[0].text, "AB    C");
    EXPECT_EQ(bus.spans[1].column, 39);
    EXPECT_EQ(bus.spans[1].text, "Z");
    window.RunUpdate(false);
    EXPECT_EQ(bus.spans.size(), 2u);
}

TEST_F(I2CDisplay, BlinkTicksResendBlinkingCellsInAlternatePhases) {
    Write("\x1b[0;5H\x1b[5mON\x1b[0m");
    window.RunUpdate(false);
    // This tick turns the phase off, so the two cells go out as blanks; the next one brings ON
    // back.
    window.RunUpdate(true);
    EXPECT_FALSE(window.BlinkPhase());
    window.RunUpdate(true);
    ASSERT_EQ(bus.spans.size(), 3u);
    EXPECT_EQ(bus.spans[0].text, "ON");
    EXPECT_EQ(bus.spans[1].text, "  ");
    EXPECT_EQ(bus.spans[2].text, "ON");
}

TEST_F(I2CDisplay, ConsumesTheBellRequestOnTheNextUpdate) {
    Write("\a");
    EXPECT_TRUE(window.BellRequested());
    EXPECT_EQ(window.BellCount(), 1u);
    window.RunUpdate(false);
    window.RunUpdate(false);
    EXPECT_EQ(bus.bells, 1);
    EXPECT_TRUE(bus.spans.empty());
}

TEST(I2CDisplayNullBus, ReportsNoDevice) {
    frontpanel::NullI2CDisplayBus bus;
    frontpanel::EI2C_HW_DisplayWindow window(bus);
    window.Write("TEXT", 4);
    window.RunUpdate(false);
    EXPECT_FALSE(bus.WriteSpan(0, 0, "x", 1));
    EXPECT_EQ(window.VisibleText().Left(4).Str(), "TEXT");
    EXPECT_EQ(window.ClassId(), frontpanel::EI2C_HW_DisplayWindow::kClassId);
}

} // namespace
