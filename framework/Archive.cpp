#include "framework/Archive.h"

#include "framework/EString.h"

#include <cstring>

namespace framework {

void Archive::WriteU8(uint8_t v) {
    WriteBytes(&v, 1);
}

void Archive::WriteU16(uint16_t v) {
    // Shifting, unlike copying memory, gives the same byte order on every host: 0x1234 goes out as
    // 34 12.
    const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    WriteBytes(b, 2);
}

void Archive::WriteU32(uint32_t v) {
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                          static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    WriteBytes(b, 4);
}

void Archive::WriteFloat(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    WriteU32(bits);
}

void Archive::WriteBool(bool v) {
    WriteU16(v ? 1 : 0);
}

void Archive::WriteString(const EString& s) {
    s.Store(*this);
}

uint8_t Archive::ReadU8() {
    uint8_t v = 0;
    if (ReadBytes(&v, 1) != 1) return 0;
    return v;
}

uint16_t Archive::ReadU16() {
    uint8_t b[2] = {0, 0};
    if (ReadBytes(b, 2) != 2) return 0;
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t Archive::ReadU32() {
    uint8_t b[4] = {0, 0, 0, 0};
    // A partly filled buffer is dropped and read as 0; only HasError tells this from a stored 0.
    if (ReadBytes(b, 4) != 4) return 0;
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
           (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

float Archive::ReadFloat() {
    const uint32_t bits = ReadU32();
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

bool Archive::ReadBool() {
    return ReadU16() != 0;
}

void Archive::ReadString(EString& s) {
    s.Load(*this);
}

} // namespace framework
