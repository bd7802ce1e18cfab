#include "framework/Crc16.h"

#include <array>

namespace framework {

namespace {

constexpr std::array<uint16_t, 256> MakeTable() {
    std::array<uint16_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
        // Entry i is what byte i leaves after eight shift steps; entry 1 is 0x1021.
        uint16_t v = static_cast<uint16_t>(i << 8);
        for (int b = 0; b < 8; ++b)
            v = static_cast<uint16_t>((v & 0x8000) ? (v << 1) ^ 0x1021 : (v << 1));
        t[static_cast<size_t>(i)] = v;
    }
    return t;
}

constexpr std::array<uint16_t, 256> kTable = MakeTable();

} // namespace

void Crc16::Update(uint8_t byte) {
    // From 0xFFFF, byte 0xFF selects entry 0 and leaves 0xFF00.
    acc_ = static_cast<uint16_t>((acc_ << 8) ^ kTable[((acc_ >> 8) ^ byte) & 0xFF]);
}

void Crc16::Update(const void* data, size_t length) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < length; ++i)
        Update(p[i]);
}

uint16_t Crc16::Of(const void* data, size_t length) {
    Crc16 c;
    c.Update(data, length);
    return c.Value();
}

uint8_t ByteSum(const void* data, size_t length) {
    const auto* p = static_cast<const uint8_t*>(data);
    // The sum wraps modulo 256: 0xF0 and 0x20 give 0x10.
    uint8_t sum = 0;
    for (size_t i = 0; i < length; ++i)
        sum = static_cast<uint8_t>(sum + p[i]);
    return sum;
}

} // namespace framework
