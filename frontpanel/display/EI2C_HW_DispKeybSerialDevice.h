// The serial device "I2C_DispKeyb" of the I2C display board: writes go to
// its display window; its keys are not read through it (the board's keypad
// reports to the keyboard driver), so reads return nothing.
#pragma once

#include "framework/TextOutput.h"
#include "io/serial/SerialDevice.h"

namespace frontpanel {

class EI2C_HW_DispKeybSerialDevice : public io::SerialDevice {
public:
    static constexpr uint16_t kClassId = 0xC45E;

    explicit EI2C_HW_DispKeybSerialDevice(framework::TextOutput* window)
        : io::SerialDevice("I2C_DispKeyb", 6356), window_(window) {
        SetClassId(kClassId);
    }
    int Read(char*, int, int) override { return 0; }
    int Write(const char* buffer, int count) override {
        return window_ ? window_->Write(buffer, count) : 0;
    }

private:
    framework::TextOutput* window_;
};

} // namespace frontpanel
