/*
 * Moves data between callers and one slave through a work buffer, with an optional checksum byte
 * at the end. Read and Write take the lock, run their Locked half and keep its result in error_; a
 * disabled device returns the kept code without touching the bus. QueryVersion holds the lock
 * across its write, pause and read, so no other task's transfer through this object comes between
 * them.
 */
#include "io/i2c/I2C_SlaveDevice.h"

#include "framework/Format.h"
#include "framework/Kernel.h"

#include <algorithm>
#include <cstring>

namespace io {

namespace {

uint8_t Sum(const uint8_t* data, int count) {
    uint8_t sum = 0;
    for (int i = 0; i < count; ++i)
        sum = static_cast<uint8_t>(sum + data[i]);
    return sum;
}

} // namespace

I2C_SlaveDevice::I2C_SlaveDevice(I2C_Interface* bus, uint8_t address, int bufferSize, bool checksum)
    : bus_(bus), writeAddress_(address), checksum_(checksum),
      work_(static_cast<size_t>(std::max(bufferSize, 1))) {
    SetClassId(kClassId);
}

I2C_SlaveDevice::~I2C_SlaveDevice() = default;

void I2C_SlaveDevice::Trace(Direction, const uint8_t*, int) {}

int I2C_SlaveDevice::Read(uint8_t* buffer, int count) {
    framework::SemaphoreLock hold(lock_);
    if (!enabled_) return error_;
    error_ = ReadLocked(buffer, count);
    return error_;
}

int I2C_SlaveDevice::ReadLocked(uint8_t* buffer, int count) {
    // The caller's count leaves out the checksum byte, yet that byte needs room in the work buffer
    // too.
    const int total = count + (checksum_ ? 1 : 0);
    if (bus_ == nullptr || buffer == nullptr || count <= 0 ||
        total > static_cast<int>(work_.size()))
        return i2cerr::kGeneralFailure;
    const int status = bus_->Read(ReadAddress(), work_.data(), total);
    if (status != i2cerr::kOk) return status;
    // Tracing comes before the checksum test, so a corrupt message is traced as well.
    if (trace_) Trace(Direction::Read, work_.data(), total);
    // The sum includes the checksum byte and must wrap to 0: 0x10, 0x20 and 0xD0 add up to 0x100,
    // which is 0 in eight bits. On a mismatch the caller's buffer stays untouched.
    if (checksum_ && Sum(work_.data(), total) != 0) return i2cerr::kChecksum;
    std::memcpy(buffer, work_.data(), static_cast<size_t>(count));
    return i2cerr::kOk;
}

int I2C_SlaveDevice::Write(const uint8_t* data, int count) {
    framework::SemaphoreLock hold(lock_);
    if (!enabled_) return error_;
    error_ = WriteLocked(data, count);
    return error_;
}

int I2C_SlaveDevice::WriteLocked(const uint8_t* data, int count) {
    const int total = count + (checksum_ ? 1 : 0);
    if (bus_ == nullptr || data == nullptr || count <= 0 || total > static_cast<int>(work_.size()))
        return i2cerr::kGeneralFailure;
    std::memcpy(work_.data(), data, static_cast<size_t>(count));
    // The two's complement of the sum makes the whole message add up to 0; data 0x10, 0x20 sums to
    // 0x30 and gets 0xD0.
    if (checksum_) work_[static_cast<size_t>(count)] = static_cast<uint8_t>(-Sum(data, count));
    if (trace_) Trace(Direction::Write, work_.data(), total);
    return bus_->Write(WriteAddress(), work_.data(), total);
}

framework::EString I2C_SlaveDevice::StatusText() const {
    return I2C_Interface::StatusText(ErrorCode());
}

int I2C_SlaveDevice::QueryVersion() {
    framework::SemaphoreLock hold(lock_);
    const uint8_t command = kVersionCommand;
    if (Write(&command, 1) != i2cerr::kOk) return error_;
    framework::kernel::Sleep(kVersionDelayMs);
    uint8_t reply[3] = {};
    if (Read(reply, 3) != i2cerr::kOk) return error_;
    // The transfer itself succeeded here, so error_ is overwritten by hand to report a reply that
    // does not echo the command.
    if (reply[0] != kVersionCommand) {
        error_ = i2cerr::kBadMessage;
        return error_;
    }
    SetVersion(reply[1], reply[2]);
    return error_;
}

framework::EString I2C_SlaveDevice::VersionText(bool query) {
    if (query) QueryVersion();
    const uint8_t minor = MinorVersion();
    // A minor byte of 0x21 prints as "2.1"; the major version is not part of the text. After a
    // failed query the version stored earlier is printed.
    return framework::FormatString("%X.%X", minor >> 4, minor & 0x0F);
}

int I2C_SlaveDevice::ErrorCode() const {
    framework::SemaphoreLock hold(lock_);
    return error_;
}

} // namespace io
