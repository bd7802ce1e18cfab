/*
 * Models the CPU board on the host: lamps, tone, wall clock, watchdog registers and reset. Port
 * writes go no further than a remembered byte and the portWrite hook, so the AR-B1320 register
 * sequences can be observed there. One board lock guards the lamps, the window, the observer and
 * those sequences. A watchdog tick strobes first and then flips the heartbeat lamp, while a reset
 * of the instrument variants runs the safe-state hook before the request goes to the host.
 */
#include "io/board/EPC_Device.h"

#include "framework/DateTime.h"
#include "framework/Format.h"
#include "framework/Kernel.h"
#include "framework/TextOutput.h"
#include "platform/Clock.h"
#include "platform/HostProcess.h"
#include "platform/Tone.h"

#include <cmath>

namespace io {

namespace {

constexpr int kBeepHz = 2000;
constexpr int kBeepMs = 1000;
constexpr int kBeepDelayMs = 250;
constexpr int kOffColour = 36;
constexpr char kLitChar = static_cast<char>(0xDB);
constexpr char kDarkChar = static_cast<char>(0xB0);

// Fills an empty requestReset so that Reset can call it untested; portWrite may stay empty, since
// BoardPort::Write checks it.
BoardHooks WithDefaults(BoardHooks hooks) {
    if (!hooks.requestReset) hooks.requestReset = [](int code) { platform::RequestReset(code); };
    return hooks;
}

} // namespace

void BoardPort::Write(uint8_t value) {
    last_ = value;
    if (hooks_ && hooks_->portWrite) hooks_->portWrite(number_, value);
}

// Merges with the remembered byte, as Read returns 0. With last 0xF0, value 0x0F and mask 0x3C,
// 0xC0 | 0x0C writes 0xCC.
void BoardPort::WriteMasked(uint8_t value, uint8_t mask) {
    Write(static_cast<uint8_t>((last_ & ~mask) | (value & mask)));
}

// The ports keep the address of hooks_, so that member must stay declared before them and the
// device must not be copied.
EPC_Device::EPC_Device(uint32_t options, float value, BoardHooks hooks)
    : hooks_(WithDefaults(std::move(hooks))), options_(options),
      value_(value), interruptPorts_{BoardPort(0x20, &hooks_), BoardPort(0x21, &hooks_),
                                     BoardPort(0xA0, &hooks_), BoardPort(0xA1, &hooks_)} {
    SetClassId(kClassId);
}

EPC_Device::~EPC_Device() = default;

void EPC_Device::Reset(int exitCode) {
    hooks_.requestReset(exitCode);
}

void EPC_Device::Beeper(bool on) {
    if (!on) return;
    framework::SemaphoreLock hold(lock_);
    platform::PlayTone(kBeepHz, kBeepMs, kBeepDelayMs);
}

void EPC_Device::Beep(int ms) {
    Beeper(true);
    if (ms > 0) framework::kernel::Sleep(static_cast<uint32_t>(ms));
    Beeper(false);
}

void EPC_Device::SetLed(int index, bool on) {
    if (index < 0 || index >= kLedCount) return;
    framework::SemaphoreLock hold(lock_);
    // An unchanged lamp stops here, so the change counter, the drawing and the observer react to
    // real changes only.
    if (lamps_.on[index] == on) return;
    lamps_.on[index] = on;
    ++lamps_.changes;
    DrawLed(index);
    if (lampObserver_) lampObserver_(lamps_);
}

void EPC_Device::DrawLed(int index) {
    if (!window_) return;
    const bool on = lamps_.on[index];
    framework::EString text;
    // The first escape sequence places the cursor on the row numbered like the lamp, the second
    // sets the colour: lamp 2 when lit uses row 2 and colour 31.
    framework::Format(text, "\x1b[%d;0H\x1b[%dm%c", index, on ? colours_[index] : kOffColour,
                      on ? kLitChar : kDarkChar);
    window_->WriteText(text);
}

void EPC_Device::WatchdogStrobe() {
    SetLed(kStrobeLed, !LedState(kStrobeLed));
}

void EPC_Device::WatchdogTick() {
    // Virtual: the generic board toggles its strobe lamp here, the AR-B1320 board writes its
    // refresh register instead.
    WatchdogStrobe();
    bool beat;
    {
        // Only the flag flips under this lock; SetLed takes the lock itself afterwards.
        framework::SemaphoreLock hold(lock_);
        heartbeat_ = !heartbeat_;
        beat = heartbeat_;
    }
    HeartbeatLed(beat);
}

void EPC_Device::SetClock(const framework::DateTime& when) {
    if (!when.IsValid()) return;
    framework::SemaphoreLock hold(lock_);
    platform::SetWallSeconds(static_cast<int64_t>(when.Seconds()));
}

void EPC_Device::ClockAdjustment(float secondsPerDay) {
    clockAdjust_ = secondsPerDay;
}

bool EPC_Device::LedState(int index) const {
    if (index < 0 || index >= kLedCount) return false;
    return Lamps().on[index];
}

LampState EPC_Device::Lamps() const {
    framework::SemaphoreLock hold(lock_);
    return lamps_;
}

void EPC_Device::SetLampObserver(std::function<void(const LampState&)> observer) {
    framework::SemaphoreLock hold(lock_);
    lampObserver_ = std::move(observer);
}

void EPC_Device::AttachWindow(framework::TextOutput* window) {
    framework::SemaphoreLock hold(lock_);
    window_ = window;
}

void EPC_Device::SetSafeStateHook(std::function<void()> hook) {
    framework::SemaphoreLock hold(lock_);
    safeState_ = std::move(hook);
}

void EPC_Device::RunSafeStateHook() {
    std::function<void()> hook;
    {
        framework::SemaphoreLock hold(lock_);
        // Copied under the lock, so replacing the hook meanwhile cannot destroy the function being
        // run.
        hook = safeState_;
    }
    // Outside the board lock: the outputs take their own locks first.
    if (hook) hook();
}

// AR-B1320 board.

namespace {

constexpr uint8_t kRtcRate = 10;
constexpr uint8_t kRtcControl = 11;
constexpr uint8_t kRtcRateBits = 0x0F;
constexpr uint8_t kRtcSquareWave = 0x08;
constexpr uint8_t kChipLock = 0x13;
constexpr uint8_t kUnlock = 0xC5;
constexpr uint8_t kWatchdogEnable = 0x37;
constexpr uint8_t kWatchdogRefresh = 0x3C;
constexpr uint8_t kBit6 = 0x40;

} // namespace

EARB1320_PC_Device::EARB1320_PC_Device(uint32_t options, float value, float watchdogSeconds,
                                       BoardHooks hooks)
    : EPC_Device(options, value, std::move(hooks)), rtcIndex_(0x70, &Hooks()),
      rtcData_(0x71, &Hooks()), chipIndex_(0x22, &Hooks()), chipData_(0x23, &Hooks()),
      watchdogSeconds_(watchdogSeconds) {
    SetClassId(kClassId);
    // ArmClockOutput and ProgramWatchdog take no lock themselves; their callers hold it, so that
    // index and data writes stay paired.
    framework::SemaphoreLock hold(Lock());
    ArmClockOutput();
    if (WatchdogEnabled()) ProgramWatchdog();
}

EARB1320_PC_Device::~EARB1320_PC_Device() {
    framework::SemaphoreLock hold(Lock());
    // Clears the square-wave bit that ArmClockOutput set. The ports are still alive in the
    // destructor body.
    WriteRtc(kRtcControl, static_cast<uint8_t>(ReadRtc(kRtcControl) & ~kRtcSquareWave));
}

uint32_t EARB1320_PC_Device::WatchdogCount(float seconds) {
    // The negated test also catches NaN. For 30 s the product floors to 983039 (0x0EFFFF); at 512
    // s it reaches 0xFFFFFF, the most that the three counter bytes hold.
    if (!(seconds > 0.0f)) return 0xF0000;
    if (seconds > 512.0f) return 0xFFFFFF;
    const float scaled = std::floor(seconds * 32767.998f);
    if (scaled < 1.0f) return 1;
    if (scaled > static_cast<float>(0xFFFFFF)) return 0xFFFFFF;
    return static_cast<uint32_t>(scaled);
}

uint8_t EARB1320_PC_Device::ReadRtc(uint8_t reg) {
    // The index port selects the register that the next data access concerns, so it must be
    // written first each time.
    rtcIndex_.Write(reg);
    return rtcData_.Read();
}

void EARB1320_PC_Device::WriteRtc(uint8_t reg, uint8_t value) {
    rtcIndex_.Write(reg);
    rtcData_.Write(value);
}

uint8_t EARB1320_PC_Device::ReadChipset(uint8_t reg) {
    chipIndex_.Write(reg);
    return chipData_.Read();
}

void EARB1320_PC_Device::WriteChipset(uint8_t reg, uint8_t value) {
    chipIndex_.Write(reg);
    chipData_.Write(value);
}

void EARB1320_PC_Device::ArmClockOutput() {
    WriteRtc(kRtcRate, static_cast<uint8_t>(ReadRtc(kRtcRate) | kRtcRateBits));
    WriteRtc(kRtcControl, static_cast<uint8_t>(ReadRtc(kRtcControl) | kRtcSquareWave));
}

void EARB1320_PC_Device::ProgramWatchdog() {
    const uint32_t count = WatchdogCount(watchdogSeconds_);
    // The chipset registers are written between unlock and lock. The count goes out high byte
    // first, 0x0E, 0xFF, 0xFF for 30 s, and the enable bit is set only once the count is loaded.
    WriteChipset(kChipLock, kUnlock);
    WriteChipset(0x3B, static_cast<uint8_t>(count >> 16));
    WriteChipset(0x3A, static_cast<uint8_t>(count >> 8));
    WriteChipset(0x39, static_cast<uint8_t>(count));
    WriteChipset(0x38, 0xD0);
    WriteChipset(kWatchdogEnable, static_cast<uint8_t>(ReadChipset(kWatchdogEnable) | kBit6));
    WriteChipset(kWatchdogRefresh, static_cast<uint8_t>(ReadChipset(kWatchdogRefresh) | kBit6));
    WriteChipset(kChipLock, 0x00);
}

void EARB1320_PC_Device::WatchdogStrobe() {
    // Without the watchdog option nothing is written, and the strobe lamp stays unchanged too.
    if (!WatchdogEnabled()) return;
    framework::SemaphoreLock hold(Lock());
    WriteChipset(kChipLock, kUnlock);
    WriteChipset(kWatchdogRefresh, static_cast<uint8_t>(ReadChipset(kWatchdogRefresh) | kBit6));
    WriteChipset(kChipLock, 0x00);
}

void EARB1320_PC_Device::SetClock(const framework::DateTime& when) {
    EPC_Device::SetClock(when);
    framework::SemaphoreLock hold(Lock());
    // Arms the clock output again even when the base class ignored an invalid date.
    ArmClockOutput();
}

void AppEPC_Device::Reset(int exitCode) {
    // The outputs must reach their safe state before the base class asks for the end of the run.
    RunSafeStateHook();
    EPC_Device::Reset(exitCode);
}

void AppEARB1320_PC_Device::Reset(int exitCode) {
    RunSafeStateHook();
    EARB1320_PC_Device::Reset(exitCode);
}

} // namespace io
