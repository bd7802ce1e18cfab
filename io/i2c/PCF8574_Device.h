// PCF8574_Device: the 8-bit I2C port expander, one input and one output byte
// (two of each when bit 0 of its option is set).
#pragma once

#include "io/i2c/I2C_DigIoDevice.h"

namespace io {

class PCF8574_Device : public I2C_DigIoDevice {
public:
    static constexpr uint16_t kClassId = 0x49A5;
    static constexpr uint16_t kMajorVersion = 0x217E;
    static constexpr uint8_t kMinorVersion = 2;

    PCF8574_Device(I2C_Interface* bus, uint8_t address, uint32_t option,
                   Initial outputs = Initial::Zeros);

    // The expander has no version query: its version is fixed.
    int QueryVersion() override;
    uint32_t Option() const { return option_; }

private:
    uint32_t option_;
};

} // namespace io
