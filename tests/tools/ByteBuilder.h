// ByteBuilder and ByteReader: little-endian encoding and decoding for the
// tests, written independently of the archive classes they check.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Each call appends to bytes and returns the builder, so a record is written as one chain in
// stored order.
struct ByteBuilder {
    std::vector<uint8_t> bytes;

    ByteBuilder& U16(uint16_t v) {
        // Low byte first: 0x3A0F is stored as 0F 3A.
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
        return *this;
    }
    ByteBuilder& U32(uint32_t v) {
        return U16(static_cast<uint16_t>(v)).U16(static_cast<uint16_t>(v >> 16));
    }
    ByteBuilder& F32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return U32(bits);
    }
    ByteBuilder& Str(const std::string& s) {
        // One length byte serves up to 254. The value 255 is the mark for a 16-bit length that
        // follows, so 255 characters give FF FF 00 and 300 give FF 2C 01.
        if (s.size() <= 254) {
            bytes.push_back(static_cast<uint8_t>(s.size()));
        } else {
            bytes.push_back(255);
            U16(static_cast<uint16_t>(s.size()));
        }
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    // The NamedObject part: class id, ID, primary and alternate name.
    ByteBuilder& Named(uint16_t classId, uint16_t id, const std::string& name,
                       const std::string& alt = "") {
        return U16(classId).U16(id).Str(name).Str(alt);
    }
};

// Keeps a reference, so the vector must outlive the reader. The first short read clears ok for
// good, and later reads then return zero or an empty string.
struct ByteReader {
    const std::vector<uint8_t>& bytes;
    size_t pos = 0;
    bool ok = true;

    explicit ByteReader(const std::vector<uint8_t>& b) : bytes(b) {}

    bool Take(size_t n) {
        // Compares with the bytes left; pos never passes the end, so the subtraction cannot wrap.
        if (!ok || bytes.size() - pos < n) return ok = false;
        return true;
    }
    uint16_t U16() {
        if (!Take(2)) return 0;
        pos += 2;
        return static_cast<uint16_t>(bytes[pos - 2] | (bytes[pos - 1] << 8));
    }
    uint32_t U32() {
        // The low half needs a statement of its own: within one expression the two U16 calls could
        // run in either order.
        const uint32_t lo = U16();
        return lo | (static_cast<uint32_t>(U16()) << 16);
    }
    float F32() {
        const uint32_t bits = U32();
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    std::string Str() {
        if (!Take(1)) return {};
        size_t n = bytes[pos++];
        if (n == 255) n = U16();
        if (!Take(n)) return {};
        pos += n;
        return std::string(bytes.begin() + static_cast<long>(pos - n),
                           bytes.begin() + static_cast<long>(pos));
    }
    // Bytes left over count as a failure too.
    bool AtEnd() const { return ok && pos == bytes.size(); }
};

// CRC-16 with polynomial 0x1021 and start 0xFFFF, bit by bit.
inline uint16_t TestCrc16(const uint8_t* data, size_t length) {
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < length; ++i) {
        // The byte enters at the top of the register, so its highest bit is handled first.
        crc ^= static_cast<uint16_t>(data[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}
