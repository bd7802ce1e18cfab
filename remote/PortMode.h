// The mode bits of a remote port (its bit-flag setup variable), the settings
// a port hands to its protocol, and the UART line format they select.
#pragma once

#include "framework/EString.h"

#include <cstdint>

namespace remote {

namespace mode {
constexpr uint16_t kQuiet = 0x0001;
constexpr uint16_t kComputer = 0x0002;
constexpr uint16_t kSecurity = 0x0004;
constexpr uint16_t kHardwareHandshake = 0x0008;
constexpr uint16_t kMultidrop = 0x0020;
constexpr uint16_t kModem = 0x0040;
constexpr uint16_t kErrorCheckingOff = 0x0080; // stored inverted
constexpr uint16_t kXonXoffOff = 0x0100;       // stored inverted
constexpr uint16_t kFifoOff = 0x0200;          // stored inverted
constexpr uint16_t kRs485 = 0x0400;
constexpr uint16_t kE71 = 0x0800;
constexpr uint16_t kPrompt = 0x1000;
constexpr uint16_t kE81 = 0x2000;
} // namespace mode

// What the port's properties say (read again at each apply).
struct PortSettings {
    uint16_t mode = 0;
    int baud = 9600; // a port without a baud variable
    framework::EString modemInit;
};

// The UART's line-control byte and handshake word for a mode.
struct LineFormat {
    uint8_t format;
    uint16_t handshake;
};
LineFormat LineFormatFor(uint16_t modeBits);

} // namespace remote
