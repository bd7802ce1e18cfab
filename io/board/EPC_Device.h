// The CPU board device: status LEDs, beeper, clock, watchdog and reset, with
// the generic board, the AR-B1320 board and their instrument variants.
#pragma once

#include "framework/AMXSemaphore.h"
#include "framework/Forward.h"
#include "framework/RootObject.h"

#include <array>
#include <cstdint>
#include <functional>

namespace io {

// What the board reaches outside itself. Tests replace the defaults.
struct BoardHooks {
    // The board reset; the default asks the host loop to end the run.
    std::function<void(int exitCode)> requestReset;
    // Every byte written to a board port; the default does nothing.
    std::function<void(uint16_t port, uint8_t value)> portWrite;
};

// A board I/O port placeholder: remembers the last byte written and reads 0.
class BoardPort {
public:
    BoardPort(uint16_t number, const BoardHooks* hooks) : number_(number), hooks_(hooks) {}

    uint16_t Number() const { return number_; }
    uint8_t LastWritten() const { return last_; }
    uint8_t Read() const { return 0; }
    void Write(uint8_t value);
    // Replaces the bits of `mask` in the last value and writes the result.
    void WriteMasked(uint8_t value, uint8_t mask);

private:
    uint16_t number_;
    const BoardHooks* hooks_;
    uint8_t last_ = 0;
};

// A snapshot of the five status lamps, for a host window that shows them.
struct LampState {
    static constexpr int kCount = 5;
    std::array<bool, kCount> on{};
    uint32_t changes = 0; // advances with every lamp change
};

class EPC_Device : public framework::RootObject {
public:
    static constexpr uint16_t kClassId = 0xBE23;
    static constexpr int kLedCount = LampState::kCount;
    static constexpr int kHeartbeatLed = 3;
    static constexpr int kStrobeLed = 4;
    static constexpr uint32_t kWatchdogOption = 0x100;
    static constexpr uint32_t kTimerHz = 1193180;

    EPC_Device(uint32_t options, float value, BoardHooks hooks = {});
    ~EPC_Device() override;
    EPC_Device(const EPC_Device&) = delete;
    EPC_Device& operator=(const EPC_Device&) = delete;

    virtual void Reset(int exitCode);
    // On: a 2000 Hz tone of 1000 ms after a 250 ms pause, handed to the host
    // without waiting for it. Off: nothing.
    virtual void Beeper(bool on);
    // Beeper on, sleep `ms`, beeper off.
    virtual void Beep(int ms);
    virtual void SetLed(int index, bool on);
    virtual void HeartbeatLed(bool on) { SetLed(kHeartbeatLed, on); }
    virtual void WatchdogStrobe();
    // Sets the instrument's wall clock (never the host's).
    virtual void SetClock(const framework::DateTime& when);
    // Seconds per day; no effect on this host.
    virtual void ClockAdjustment(float secondsPerDay);

    // One beat of the watchdog strobe task: strobe, then toggle the heartbeat.
    void WatchdogTick();

    bool LedState(int index) const;
    LampState Lamps() const;
    // Called under the board lock after every lamp change; must not block.
    void SetLampObserver(std::function<void(const LampState&)> observer);
    // The window the LEDs are drawn into (null detaches).
    void AttachWindow(framework::TextOutput* window);
    // Drives the outputs into their safe state before a reset.
    void SetSafeStateHook(std::function<void()> hook);

    uint32_t Options() const { return options_; }
    float Value() const { return value_; }
    float ClockAdjustmentValue() const { return clockAdjust_; }
    // "pcsm": also serialises every host file access of the storage volumes.
    framework::AMXSemaphore& Lock() { return lock_; }

protected:
    bool WatchdogEnabled() const { return (options_ & kWatchdogOption) != 0; }
    void RunSafeStateHook();
    const BoardHooks& Hooks() const { return hooks_; }

private:
    void DrawLed(int index);

    mutable framework::AMXSemaphore lock_{"pcsm", framework::AMXSemaphore::kResource};
    BoardHooks hooks_;
    uint32_t options_;
    float value_;
    float clockAdjust_ = 0.0f;
    std::array<BoardPort, 4> interruptPorts_;
    LampState lamps_;
    std::array<int, kLedCount> colours_{32, 33, 31, 32, 32};
    framework::TextOutput* window_ = nullptr;
    std::function<void(const LampState&)> lampObserver_;
    std::function<void()> safeState_;
    bool heartbeat_ = false;
};

class EARB1320_PC_Device : public EPC_Device {
public:
    static constexpr uint16_t kClassId = 0xED65;

    EARB1320_PC_Device(uint32_t options, float value, float watchdogSeconds, BoardHooks hooks = {});
    ~EARB1320_PC_Device() override;

    void WatchdogStrobe() override;
    void SetClock(const framework::DateTime& when) override;

    float WatchdogSeconds() const { return watchdogSeconds_; }
    // The watchdog counter for a time in seconds.
    static uint32_t WatchdogCount(float seconds);

private:
    uint8_t ReadRtc(uint8_t reg);
    void WriteRtc(uint8_t reg, uint8_t value);
    uint8_t ReadChipset(uint8_t reg);
    void WriteChipset(uint8_t reg, uint8_t value);
    void ArmClockOutput();
    void ProgramWatchdog();

    BoardPort rtcIndex_;
    BoardPort rtcData_;
    BoardPort chipIndex_;
    BoardPort chipData_;
    float watchdogSeconds_;
};

class AppEPC_Device : public EPC_Device {
public:
    AppEPC_Device(uint32_t options, float value, BoardHooks hooks = {})
        : EPC_Device(options, value, std::move(hooks)) {}
    void Reset(int exitCode) override;
};

class AppEARB1320_PC_Device : public EARB1320_PC_Device {
public:
    AppEARB1320_PC_Device(uint32_t options, float value, BoardHooks hooks = {})
        : EARB1320_PC_Device(options, value, 30.0f, std::move(hooks)) {}
    void Reset(int exitCode) override;
};

} // namespace io
