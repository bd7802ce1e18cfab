#include "remote/PortMode.h"

namespace remote {

namespace {

uint8_t FormatByte(uint16_t m) {
    if (m & mode::kE81) return 0x1B; // 8 data bits, even parity, 1 stop bit
    if (m & mode::kE71) return 0x1A; // 7 data bits, even parity, 1 stop bit
    return 0x03;                     // 8 data bits, no parity, 1 stop bit
}

uint16_t HandshakeWord(uint16_t m) {
    uint16_t word = 0xCF;
    if (m & mode::kRs485)
        word = 0xFF;
    else if (m & mode::kMultidrop)
        word = 0xEF;
    else if (m & mode::kHardwareHandshake)
        word = 0x14F;
    if (m & (mode::kComputer | mode::kMultidrop | mode::kModem | mode::kRs485)) word &= ~0x0001;
    if (m & mode::kXonXoffOff) word &= ~0x0080;
    if (m & mode::kFifoOff) word &= ~0x0040;
    return word;
}

} // namespace

LineFormat LineFormatFor(uint16_t modeBits) {
    return {FormatByte(modeBits), HandshakeWord(modeBits)};
}

} // namespace remote
