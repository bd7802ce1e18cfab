#include "frontpanel/display/EANSIDisplayWindow.h"

#include "platform/Tone.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using W = frontpanel::EANSIDisplayWindow;

class DisplayWindow : public ::testing::Test {
protected:
    void Write(const std::string& bytes) {
        window.Write(bytes.data(), static_cast<int>(bytes.size()));
    }
    std::string GetRow(int r, bool all = false) const {
        const std::string text =
            window.ScreenText(all ? W::kCharacters | W::kAllColumns : W::kCharacters).Str();
        const size_t width = all ? 50 : 40;
        return text.substr(r * width, width);
    }
    void At(int r, int c) { Write("\x1b[" + std::to_string(r) + ";" + std::to_string(c) + "H"); }
    char Ch(int r, int c) const { return static_cast<char>(window.Cell(r, c) & W::kCharMask); }

    W window{2, 40, 10};
};

TEST_F(DisplayWindow, StartsBlankWithWhiteOnBlack) {
    EXPECT_EQ(GetRow(0), std::string(40, ' '));
    EXPECT_EQ(window.Attribute(), W::kInitialAttribute);
    EXPECT_EQ(window.Stride(), 50);
}

struct MoveCase {
    const char* bytes;
    int row;
    int column;
};

TEST_F(DisplayWindow, MovesTheCursorOnlyWithinTheStride) {
    const MoveCase cases[] = {
        {"\x1b[0;10H", 0, 10}, // zero-based, not row -1
        {"\x1b[1;45H", 1, 45}, // a hidden column is addressable
        {"\x1b[1;45H\x1b[1;50H", 1, 45},
        {"\x1b[1;45H\x1b[2;0H", 1, 45},
        {"\x1b[1;3f", 1, 3},
        {"\x1b[0;5H\b", 0, 4},
        {"\x1b[0;0H\b", 0, 0},
        {"\x1b[0;3H\t", 0, 8},
        {"\x1b[0;45H\t", 0, 48},
        {"\x1b[0;48H\t", 0, 48},
        {"\x1b[0;7H\n", 1, 7},
        {"\x1b[1;7H\n", 1, 7},
        {"\x1b[1;33H\r", 1, 0},
        {"\x1b[0;5H\x1b[99999999999;1H", 0, 5},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.bytes + 1);
        Write(c.bytes);
        EXPECT_EQ(window.CursorRow(), c.row);
        EXPECT_EQ(window.CursorColumn(), c.column);
    }
}

TEST_F(DisplayWindow, DoesNotWrapAtTheLastColumn) {
    At(0, 49);
    Write("AB");
    EXPECT_EQ(Ch(0, 49), 'B');
    EXPECT_EQ(window.CursorColumn(), 49);
    EXPECT_EQ(Ch(1, 0), ' ');
}

TEST_F(DisplayWindow, ErasesToTheEndOfTheRowAndKeepsTheCursor) {
    Write(std::string(50, 'x') + "\r\x1b[0;30H\x1b[0K");
    EXPECT_EQ(GetRow(0, true), std::string(30, 'x') + std::string(20, ' '));
    EXPECT_EQ(window.CursorColumn(), 30);

    Write("\r" + std::string(50, 'y') + "\x1b[0;47H\x1b[5k");
    EXPECT_EQ(GetRow(0, true), std::string(47, 'y') + "   ");
    EXPECT_EQ(window.CursorColumn(), 47);

    Write("\x1b[0;0H\x1b[20K\x1b[3J\x1b[m");
    EXPECT_EQ(GetRow(0, true), std::string(47, 'y') + "   ");
    EXPECT_EQ(window.Attribute(), W::kInitialAttribute);
}

TEST_F(DisplayWindow, CountEraseSaturatesOverlongCounts) {
    Write(std::string(40, 'z') + "\x1b[1;0H" + std::string(40, 'q'));
    Write("\x1b[0;35H\x1b[123456789012345678901234567890k");
    EXPECT_EQ(GetRow(0), std::string(35, 'z') + "     ");
    EXPECT_EQ(GetRow(1), std::string(40, 'q'));
}

TEST_F(DisplayWindow, SelectsColoursAndAttributes) {
    Write("\x1b[37;42m\x1b[5;1mA");
    const uint32_t cell = window.Cell(0, 0);
    EXPECT_EQ(cell & W::kForegroundMask, 7u << 16);
    EXPECT_EQ(cell & W::kBackgroundMask, 2u << 19);
    EXPECT_NE(cell & W::kBlink, 0u);
    EXPECT_NE(cell & W::kBold, 0u);
    EXPECT_EQ(W::CellCode(cell), 0x80 | 0x40 | 0x17);

    Write("\x1b[0mB\x1b[4;7;8;99;31;45mC");
    EXPECT_EQ(window.Cell(0, 1) & ~W::kChanged, 'B' | 0x00170000u);
    EXPECT_EQ(window.Cell(0, 2) & ~W::kChanged,
              'C' | 0x00290000u | W::kUnderline | W::kReverse | W::kConcealed);
}

TEST_F(DisplayWindow, MarksOnlyVisibleChangesAndRefreshesOncePerChangingWrite) {
    Write("HELLO");
    EXPECT_EQ(window.RefreshCount(), 1u);
    EXPECT_NE(window.Cell(0, 0) & W::kChanged, 0u);
    Write("\r");
    Write("HELLO");
    EXPECT_EQ(window.RefreshCount(), 1u); // the same text costs nothing

    At(0, 45);
    Write("PPB0");
    EXPECT_EQ(window.RefreshCount(), 2u);
    EXPECT_EQ(window.Cell(0, 45) & W::kChanged, 0u); // hidden cells are never marked
    EXPECT_EQ(Ch(0, 45), 'P');
    Write("\x1b[0;45HPPB0");
    EXPECT_EQ(window.RefreshCount(), 2u);
}

TEST_F(DisplayWindow, ClearsWithTheColoursAndReportsAVisibleClear) {
    Write("\x1b[40;36m\x1b[5JMENU\x1b[5m");
    const uint64_t before = window.RefreshCount();
    Write("\x1b[2J");
    EXPECT_EQ(window.RefreshCount(), before + 1); // the old text must go
    EXPECT_EQ(GetRow(0), std::string(40, ' '));
    EXPECT_EQ(window.Attribute(), 0x00060000u);
    EXPECT_EQ(window.Cell(1, 10) & ~W::kChanged, 0x20u | 0x00060000u);
    EXPECT_EQ(window.CursorColumn(), 0);
    Write("\x1b[2J");
    EXPECT_EQ(window.RefreshCount(), before + 1); // already blank
}

TEST_F(DisplayWindow, GivesTheSameScreenHoweverTheBytesAreCut) {
    const std::string text = "\x1b[40;36m\x1b[2J\x1b[0;0H\x1b[33mGENERATE  \x1b[36m"
                             "\x1b[0;10H  \x1b[31mWDILPRESS         \x1b[36m"
                             "\x1b[0;30H\x1b[0K \x1b[37;42mNO=  \x1b[5m50.0\x1b[0m PPB0\x1b[36;40m"
                             "\x1b[1;0H TEST \x1b[1;35HSETUP\x1b[1;12H\x1b[3k";
    W whole(2, 40, 10);
    whole.Write(text.data(), static_cast<int>(text.size()));
    const std::string expected = whole.ScreenText(W::kCharacters | W::kAttributes | 3).Str();
    for (size_t piece : {1u, 2u, 3u, 7u, 13u}) {
        SCOPED_TRACE(piece);
        W cut(2, 40, 10);
        for (size_t i = 0; i < text.size(); i += piece)
            cut.Write(text.data() + i, static_cast<int>(std::min(piece, text.size() - i)));
        EXPECT_EQ(cut.ScreenText(W::kCharacters | W::kAttributes | 3).Str(), expected);
        EXPECT_EQ(cut.CursorColumn(), whole.CursorColumn());
    }
}

TEST_F(DisplayWindow, IgnoresNulBytes) {
    Write(std::string("A\0B\x1b[\0"
                      "1;2\0H\0C",
                      13));
    EXPECT_EQ(GetRow(0).substr(0, 3), "AB ");
    EXPECT_EQ(Ch(1, 2), 'C');
    EXPECT_EQ(window.VisibleText().Length(), 80);
}

TEST_F(DisplayWindow, DumpsCharactersAndAttributesRowByRow) {
    Write("\x1b[31mab\x1b[1;0H\x1b[5mcd");
    const std::string visible = window.ScreenText(W::kCharacters | W::kAttributes).Str();
    ASSERT_EQ(visible.size(), 160u);
    EXPECT_EQ(visible.substr(0, 2), "ab");
    EXPECT_EQ(static_cast<uint8_t>(visible[40]), 0x81);
    EXPECT_EQ(static_cast<uint8_t>(visible[42]), 0x87);
    EXPECT_EQ(visible.substr(80, 2), "cd");
    EXPECT_EQ(static_cast<uint8_t>(visible[120]), 0xC1);
    EXPECT_EQ(window.ScreenText(W::kCharacters | W::kAllColumns).Length(), 100);
    EXPECT_EQ(window.VisibleText().Str(), window.ScreenText(W::kCharacters).Str());
}

TEST_F(DisplayWindow, PrintsOtherControlBytesAsCharacters) {
    Write("\x01\x7f");
    EXPECT_EQ(Ch(0, 0), '\x01');
    EXPECT_EQ(Ch(0, 1), '\x7f');
}

class RecordingObserver : public frontpanel::DisplayObserver {
public:
    void ScreenChanged(const frontpanel::ScreenSnapshot& snapshot) override {
        snapshots.push_back(snapshot);
    }
    std::vector<frontpanel::ScreenSnapshot> snapshots;
};

TEST_F(DisplayWindow, HandsTheObserverAFullCopyOfEachChange) {
    RecordingObserver observer;
    window.SetObserver(&observer);
    Write("\x1b[0;45H\x1b[5mPPB");
    Write("\x1b[1;0HSETUP");
    // Hidden columns are not marked for display but still reach the observer:
    // the host window reads the unit and pair digit there.
    ASSERT_EQ(observer.snapshots.size(), 2u);
    const frontpanel::ScreenSnapshot& s = observer.snapshots[1];
    ASSERT_EQ(s.characters.size(), 100u);
    ASSERT_EQ(s.codes.size(), 100u);
    EXPECT_EQ(s.characters.substr(45, 3), "PPB");
    EXPECT_EQ(s.characters.substr(50, 5), "SETUP");
    EXPECT_EQ(static_cast<uint8_t>(s.codes[45]), 0xC7);
    window.SetObserver(nullptr);
    Write("MORE");
    EXPECT_EQ(observer.snapshots.size(), 2u);
}

TEST_F(DisplayWindow, CountsTheBellAndAsksForTheToneWithoutWaiting) {
    platform::ResetToneCountForTests();
    Write("\a\a");
    EXPECT_EQ(window.BellCount(), 2u);
    EXPECT_EQ(platform::ToneCount(), 2u);
    EXPECT_EQ(platform::LastTone().frequencyHz, 2000);
    EXPECT_EQ(platform::LastTone().durationMs, 1000);
    EXPECT_EQ(platform::LastTone().delayMs, 250);
    EXPECT_EQ(window.RefreshCount(), 0u);
}

} // namespace
