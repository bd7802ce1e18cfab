// CRC-16/CCITT-FALSE (polynomial 0x1021, start 0xFFFF, no final xor): every
// checksum of the system. Also the 8-bit byte sum.
#pragma once

#include <cstddef>
#include <cstdint>

namespace framework {

class Crc16 {
public:
    Crc16() = default;
    void Update(const void* data, size_t length);
    void Update(uint8_t byte);
    uint16_t Value() const { return acc_; }
    void Reset() { acc_ = 0xFFFF; }
    static uint16_t Of(const void* data, size_t length);

private:
    uint16_t acc_ = 0xFFFF;
};

uint8_t ByteSum(const void* data, size_t length);

} // namespace framework
