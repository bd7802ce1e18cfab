/*
 * Refuses to open and fails both transfers, so a controller can be constructed without I2C
 * hardware.
 */
#include "io/i2c/I2CHostDriver.h"

namespace io {

bool NullI2CHostDriver::Open(const char*, int& systemError) {
    systemError = kNoDevice;
    return false;
}

int NullI2CHostDriver::Read(I2CPacket&) {
    return -1;
}

bool NullI2CHostDriver::Write(const I2CPacket&) {
    return false;
}

} // namespace io
