// I2C_SlaveDevice: one slave on the I2C bus (write address a, read address
// a + 1), with an optional checksum byte, a version query and the error
// code of its last transfer, serialised by its own semaphore "I2SD".
#pragma once

#include "framework/AMXSemaphore.h"
#include "framework/RootObject.h"
#include "io/i2c/I2C_Interface.h"

#include <cstdint>
#include <vector>

namespace io {

class I2C_SlaveDevice : public framework::RootObject {
public:
    static constexpr uint16_t kClassId = 0x091F;
    static constexpr int kVersionDelayMs = 20;
    static constexpr uint8_t kVersionCommand = 'V';
    enum class Direction { Read, Write };

    // `address` is the slave's write address; the work buffer holds one
    // transfer (with its checksum byte).
    I2C_SlaveDevice(I2C_Interface* bus, uint8_t address, int bufferSize, bool checksum = false);
    ~I2C_SlaveDevice() override;
    I2C_SlaveDevice(const I2C_SlaveDevice&) = delete;
    I2C_SlaveDevice& operator=(const I2C_SlaveDevice&) = delete;

    // Slot 7: one transfer as it went over the bus; nothing by default.
    virtual void Trace(Direction direction, const uint8_t* data, int length);
    // Slots 8 and 9: return the error code, which the slave keeps.
    virtual int Read(uint8_t* buffer, int count);
    virtual int Write(const uint8_t* data, int count);
    // Slot 10: the bus's text of the last error code.
    virtual framework::EString StatusText() const;
    // Slot 11: 'V', a 20 ms pause, then 'V', major, minor.
    virtual int QueryVersion();
    // Slot 12: "%X.%X" from the nibbles of the minor version byte.
    virtual framework::EString VersionText(bool query);

    int ErrorCode() const;
    uint8_t WriteAddress() const { return writeAddress_; }
    uint8_t ReadAddress() const { return static_cast<uint8_t>(writeAddress_ + 1); }
    uint16_t MajorVersion() const { return major_; }
    uint8_t MinorVersion() const { return minor_; }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on) { enabled_ = on; }
    bool Checksum() const { return checksum_; }
    void SetChecksum(bool on) { checksum_ = on; }
    void SetTracing(bool on) { trace_ = on; }

protected:
    void SetVersion(uint16_t major, uint8_t minor) {
        major_ = major;
        minor_ = minor;
    }
    framework::AMXSemaphore& Lock() const { return lock_; }
    I2C_Interface* Bus() const { return bus_; }

private:
    int ReadLocked(uint8_t* buffer, int count);
    int WriteLocked(const uint8_t* data, int count);

    I2C_Interface* bus_;
    mutable framework::AMXSemaphore lock_{"I2SD", framework::AMXSemaphore::kResource};
    uint8_t writeAddress_;
    int error_ = i2cerr::kOk;
    uint16_t major_ = 0;
    uint8_t minor_ = 0;
    bool enabled_ = true;
    bool checksum_;
    bool trace_ = false;
    std::vector<uint8_t> work_;
};

} // namespace io
