// EI2C_HW_DispKeybDevice: the I2C display and keypad board, a PCF8574
// expander on the instrument's I2C bus. It sends the display window's row
// spans and the bell to the board and polls the keypad, whose presses go to
// the key sink (the keyboard driver). On a bus without the board every
// transfer reports "no device" and nothing is pressed.
#pragma once

#include "framework/AMXSemaphore.h"
#include "framework/Forward.h"
#include "framework/RootObject.h"
#include "frontpanel/display/EI2C_HW_DisplayWindow.h"
#include "io/Forward.h"
#include "io/i2c/PCF8574_Device.h"

#include <atomic>
#include <functional>
#include <memory>

namespace frontpanel {

class EI2C_HW_DispKeybDevice : public framework::RootObject, public I2CDisplayBus {
public:
    static constexpr uint16_t kClassId = 11867;
    static constexpr int kKeys = 8;
    static constexpr int kBellBit = 8;
    static constexpr int kPollMs = 100;

    EI2C_HW_DispKeybDevice(io::I2C_Interface* bus, uint8_t address, io::EPC_Device* board);
    ~EI2C_HW_DispKeybDevice() override;

    // Row, first column and the characters, in one transfer.
    bool WriteSpan(int row, int column, const char* text, int count) override;
    bool SoundBell() override;

    // The display's brightness: 25, 50, 75 or 100 percent, sent to the board
    // as a control transfer (row byte 0xFF, then the percent). The value is
    // kept even when the board does not answer.
    bool SetIntensity(int percent);
    int Intensity() const { return intensity_.load(); }
    // The percent a DISP_INTENSITY choice stands for: DIM 25, LOW 50, MED 75,
    // anything else 100.
    static int IntensityPercent(const framework::EString& choice);

    // Starts polling the keypad (after the kernel runs).
    void StartKeypad(std::function<void(int key)> sink);
    // One poll: reads the keys (active low) and reports a newly pressed one.
    void PollKeys();
    // The error code of the board's last transfer.
    int LastError() const { return lastError_.load(); }

private:
    mutable framework::AMXSemaphore lock_{"IDWS", framework::AMXSemaphore::kResource};
    io::I2C_Interface* bus_;
    uint8_t address_;
    io::PCF8574_Device expander_;
    std::atomic<int> lastError_{0};
    std::atomic<int> intensity_{100};
    [[maybe_unused]] io::EPC_Device* board_; // the board the display belongs to
    std::function<void(int key)> sink_;
    std::unique_ptr<framework::AMXTimer> poll_;
    int down_ = -1; // the key held at the last poll
};

// The display's side of the board before the board exists: forwards to the
// device once it is set, else reports "no device".
class LateI2CDisplayBus : public I2CDisplayBus {
public:
    void Set(I2CDisplayBus* bus) { bus_.store(bus); }
    bool WriteSpan(int row, int column, const char* text, int count) override {
        I2CDisplayBus* b = bus_.load();
        return b && b->WriteSpan(row, column, text, count);
    }
    bool SoundBell() override {
        I2CDisplayBus* b = bus_.load();
        return b && b->SoundBell();
    }

private:
    std::atomic<I2CDisplayBus*> bus_{nullptr};
};

} // namespace frontpanel
