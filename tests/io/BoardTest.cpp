/*
 * Runs the board devices without hardware: hooks given to the constructor stand in for port output
 * and the host reset, and the tests compare what they recorded. Lamp changes are followed to the
 * snapshot, the observer and an attached text window. The chipset watchdog is checked as an exact
 * sequence of index and data writes, and its count as a function of seconds. Tone count and wall
 * clock are shared by the process, so the tests that check them reset them first.
 */
#include "io/board/Board.h"
#include "io/board/EPC_Device.h"

#include "framework/DateTime.h"
#include "framework/TextOutput.h"
#include "platform/Clock.h"
#include "platform/Tone.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace {

struct CapturedText : framework::TextOutput {
    std::string text;
    int writes = 0;
    int Write(const char* data, int length) override {
        text.append(data, static_cast<size_t>(length));
        ++writes;
        return length;
    }
};

struct Recorder {
    std::vector<std::pair<uint16_t, uint8_t>> writes;
    std::vector<int> resets;
    io::BoardHooks Hooks() {
        io::BoardHooks hooks;
        hooks.portWrite = [this](uint16_t port, uint8_t value) { writes.push_back({port, value}); };
        hooks.requestReset = [this](int code) { resets.push_back(code); };
        return hooks;
    }
    bool Touched(uint16_t port) const {
        for (const auto& w : writes)
            if (w.first == port) return true;
        return false;
    }
};

TEST(BoardLeds, RepeatedStateChangesSnapshotOnceAndIgnoresBadIndex) {
    Recorder rec;
    io::AppEPC_Device board(1, 100.0f, rec.Hooks());
    CapturedText window;
    board.AttachWindow(&window);
    int notified = 0;
    board.SetLampObserver([&](const io::LampState&) { ++notified; });

    board.SetLed(2, true);
    // The second call finds the lamp already lit and must reach neither the counter, the observer
    // nor the window.
    board.SetLed(2, true);
    EXPECT_TRUE(board.Lamps().on[2]);
    EXPECT_EQ(board.Lamps().changes, 1u);
    EXPECT_EQ(notified, 1);
    // One write for the whole change: the cursor move, the colour and the glyph arrive in a single
    // call.
    EXPECT_EQ(window.writes, 1);
    EXPECT_EQ(window.text, std::string("\x1b[2;0H\x1b[31m\xDB"));

    board.SetLed(7, true);
    board.SetLed(-1, true);
    EXPECT_EQ(board.Lamps().changes, 1u);
    EXPECT_EQ(window.writes, 1);

    board.SetLed(2, false);
    const std::string off("\x1b[2;0H\x1b[36m\xB0");
    // The window text accumulates, so only its tail is compared: both strings are 12 characters
    // long, hence characters 12 to 23 of 24.
    EXPECT_EQ(window.text.substr(window.text.size() - off.size()), off);
}

TEST(BoardLeds, WithoutWindowOnlyTheSnapshotChanges) {
    io::AppEPC_Device board(1, 100.0f, Recorder().Hooks());
    board.SetLed(0, true);
    EXPECT_TRUE(board.LedState(0));
}

TEST(BoardLeds, WatchdogTickTogglesStrobeAndHeartbeatOnPlainBoard) {
    io::AppEPC_Device board(1, 100.0f, Recorder().Hooks());
    board.WatchdogTick();
    EXPECT_TRUE(board.LedState(io::EPC_Device::kStrobeLed));
    EXPECT_TRUE(board.LedState(io::EPC_Device::kHeartbeatLed));
    board.WatchdogTick();
    EXPECT_FALSE(board.LedState(io::EPC_Device::kStrobeLed));
    EXPECT_FALSE(board.LedState(io::EPC_Device::kHeartbeatLed));
}

TEST(BoardBeeper, ToneIsCountedAndDoesNotBlock) {
    platform::ResetToneCountForTests();
    io::AppEPC_Device board(1, 100.0f, Recorder().Hooks());
    const auto start = std::chrono::steady_clock::now();
    board.Beeper(true);
    board.Beeper(false);
    const auto took = std::chrono::steady_clock::now() - start;
    // Only the call with true starts a tone; the one with false adds none.
    EXPECT_EQ(platform::ToneCount(), 1u);
    EXPECT_EQ(platform::LastTone().frequencyHz, 2000);
    EXPECT_EQ(platform::LastTone().durationMs, 1000);
    EXPECT_EQ(platform::LastTone().delayMs, 250);
    // A blocking beeper would take the tone's own 1.25 s; the bound is loose
    // so that a loaded machine cannot fail it.
    EXPECT_LT(took, std::chrono::milliseconds(1000));
}

TEST(BoardWatchdog, OptionClearNeverTouchesChipsetRegisters) {
    Recorder rec;
    {
        // 0x001 lacks bit 0x100, the one the next test sets to turn on the chipset watchdog. The
        // block makes the destructor's writes count as well.
        io::AppEARB1320_PC_Device board(0x001, 100.0f, rec.Hooks());
        board.WatchdogStrobe();
        board.WatchdogTick();
        board.SetClock(framework::DateTime());
    }
    EXPECT_FALSE(rec.Touched(0x22));
    EXPECT_FALSE(rec.Touched(0x23));
    EXPECT_TRUE(rec.Touched(0x70)); // the clock output is still armed
}

TEST(BoardWatchdog, OptionSetProgramsAndRefreshes) {
    Recorder rec;
    io::AppEARB1320_PC_Device board(0x101, 100.0f, rec.Hooks());
    // 30 s -> 983039 = 0x0EFFFF: unlock, count high..low, 0xD0, enables, lock.
    const std::vector<std::pair<uint16_t, uint8_t>> program = {
        {0x22, 0x13}, {0x23, 0xC5}, {0x22, 0x3B}, {0x23, 0x0E}, {0x22, 0x3A}, {0x23, 0xFF},
        {0x22, 0x39}, {0x23, 0xFF}, {0x22, 0x38}, {0x23, 0xD0}, {0x22, 0x37}, {0x22, 0x37},
        {0x23, 0x40}, {0x22, 0x3C}, {0x22, 0x3C}, {0x23, 0x40}, {0x22, 0x13}, {0x23, 0x00}};
    // Construction may write other ports too, such as 0x70 above, so only the index port 0x22 and
    // the data port 0x23 are kept.
    std::vector<std::pair<uint16_t, uint8_t>> chipset;
    for (const auto& w : rec.writes)
        if (w.first == 0x22 || w.first == 0x23) chipset.push_back(w);
    EXPECT_EQ(chipset, program);

    // From here the strobe is compared unfiltered, so it may write nothing besides the unlock, the
    // 0x3C step and the lock.
    rec.writes.clear();
    board.WatchdogStrobe();
    const std::vector<std::pair<uint16_t, uint8_t>> refresh = {
        {0x22, 0x13}, {0x23, 0xC5}, {0x22, 0x3C}, {0x22, 0x3C},
        {0x23, 0x40}, {0x22, 0x13}, {0x23, 0x00}};
    EXPECT_EQ(rec.writes, refresh);
}

TEST(BoardWatchdog, CountFromSeconds) {
    // The counts fit seconds times 32768 less one: 30 s gives 983040 - 1, and 512 s gives
    // 16777215, the 24-bit maximum, where longer times stop. Zero and negative times give 0xF0000,
    // and a tiny positive one gives 1 rather than 0.
    const struct {
        float seconds;
        uint32_t count;
    } cases[] = {{0.0f, 0xF0000}, {-3.0f, 0xF0000}, {512.5f, 0xFFFFFF},
                 {30.0f, 983039}, {1e-6f, 1},       {512.0f, 16777215}};
    for (const auto& c : cases)
        EXPECT_EQ(io::EARB1320_PC_Device::WatchdogCount(c.seconds), c.count) << c.seconds;
}

TEST(BoardReset, SafeStateRunsBeforeTheHostReset) {
    std::vector<std::string> order;
    io::BoardHooks hooks;
    hooks.requestReset = [&](int code) { order.push_back("reset " + std::to_string(code)); };
    framework::ModuleOwner<io::EPC_Device> owner(io::board::BoardSlot());
    for (int cpu : {0, 1}) {
        order.clear();
        // Each pass puts a new board into the same slot, so the safe-state hook must be set again.
        // The last pass leaves the board for cpu 1, whose class is checked after the loop.
        io::EPC_Device* board = io::board::CreateBoardDevice(owner, cpu, 0x001, 100.0f, hooks);
        ASSERT_EQ(board, io::board::Board());
        board->SetSafeStateHook([&] { order.push_back("safe"); });
        board->Reset(3);
        EXPECT_EQ(order, (std::vector<std::string>{"safe", "reset 3"})) << cpu;
    }
    EXPECT_EQ(io::board::Board()->ClassId(), io::EARB1320_PC_Device::kClassId);
    owner.Reset();
    EXPECT_EQ(io::board::Board(), nullptr);
}

TEST(BoardClock, SetClockMovesOnlyTheInstrumentWallClock) {
    platform::ResetClockForTests();
    io::AppEPC_Device board(1, 100.0f, Recorder().Hooks());
    framework::DateTime when;
    ASSERT_TRUE(when.SetDateTime(2030, 6, 1, 12, 0, 0));
    board.SetClock(when);
    // The wall clock runs on after it is set, so two seconds are allowed.
    EXPECT_NEAR(static_cast<double>(platform::WallSeconds()), when.Seconds(), 2.0);
    board.ClockAdjustment(4.5f);
    EXPECT_FLOAT_EQ(board.ClockAdjustmentValue(), 4.5f);
    platform::ResetClockForTests();
}

} // namespace
