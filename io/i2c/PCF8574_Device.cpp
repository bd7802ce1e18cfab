/*
 * Sets up a port expander with equal input and output widths and a fixed version, so QueryVersion
 * makes no transfer.
 */
#include "io/i2c/PCF8574_Device.h"

namespace io {

namespace {

int BytesFor(uint32_t option) {
    return (option & 1) ? 2 : 1;
}

} // namespace

PCF8574_Device::PCF8574_Device(I2C_Interface* bus, uint8_t address, uint32_t option,
                               Initial outputs)
    : I2C_DigIoDevice(bus, address, BytesFor(option), BytesFor(option), outputs), option_(option) {
    SetClassId(kClassId);
    // Option bit 0 also shows in the major version, 0x217E or 0x217F.
    SetVersion(static_cast<uint16_t>(kMajorVersion | (option & 1)), kMinorVersion);
}

int PCF8574_Device::QueryVersion() {
    return ErrorCode();
}

} // namespace io
