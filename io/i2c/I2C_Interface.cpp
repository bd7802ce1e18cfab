/*
 * Turns an error code into text through a table whose order must match the i2cerr constants.
 */
#include "io/i2c/I2C_Interface.h"

namespace io {

I2C_Interface::~I2C_Interface() = default;

framework::EString I2C_Interface::StatusText(int code) {
    static const char* const kTexts[] = {
        "OK",
        "Device not detected at initialization time",
        "Bus busy timeout during transmit",
        "Transmit timeout",
        "Transmit acknowledgment failure",
        "Bus busy timeout during receive",
        "Receive timeout",
        "Receive acknowledgment failure",
        "Unrecognized or incorrect receive message",
        "Receive checksum error",
        "General failure",
    };
    // The code indexes the table directly, so it is brought into range first; -1 and 11 both end
    // up as entry 10.
    if (code < i2cerr::kOk || code > i2cerr::kGeneralFailure) code = i2cerr::kGeneralFailure;
    return framework::EString(kTexts[code]);
}

} // namespace io
