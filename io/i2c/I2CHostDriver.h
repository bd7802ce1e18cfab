// I2CHostDriver: the host's I2C driver file ("I2C1:"), one packet per read
// or write, and the register ports of the bus controller behind it.
#pragma once

#include <array>
#include <cstdint>

namespace io {

// One transfer through the driver: byte 0 the slave address, bytes 1 to 255
// the data, byte 256 the data length. A read returns the data from byte 1.
struct I2CPacket {
    static constexpr int kSize = 257;
    static constexpr int kMaxData = 255;
    static constexpr int kLengthByte = 256;
    std::array<uint8_t, kSize> bytes{};

    uint8_t Address() const { return bytes[0]; }
    int Length() const { return bytes[kLengthByte]; }
    uint8_t* Data() { return bytes.data() + 1; }
    const uint8_t* Data() const { return bytes.data() + 1; }
};

class I2CHostDriver {
public:
    // Controller register ports.
    enum class Port { Data, Control };

    virtual ~I2CHostDriver() = default;
    // Opens the driver file for reading and writing; false with the
    // system's error code when it cannot.
    virtual bool Open(const char* path, int& systemError) = 0;
    // Reads packet.Length() bytes from packet.Address(); the count the
    // driver delivered (negative on failure).
    virtual int Read(I2CPacket& packet) = 0;
    virtual bool Write(const I2CPacket& packet) = 0;
    virtual void WritePort(Port port, uint8_t value) = 0;
    virtual uint8_t ReadPort(Port port) = 0;
};

// This host has no I2C hardware: the driver file does not open ("no such
// device"), transfers fail and the register ports read 0.
class NullI2CHostDriver : public I2CHostDriver {
public:
    static constexpr int kNoDevice = 2; // the system's "file not found"

    bool Open(const char* path, int& systemError) override;
    int Read(I2CPacket& packet) override;
    bool Write(const I2CPacket& packet) override;
    void WritePort(Port, uint8_t) override {}
    uint8_t ReadPort(Port) override { return 0; }
};

} // namespace io
