/*
 * Keeps an image of the device's input and output bytes, so bits can be tested or changed without
 * a transfer for each. Setters alter the output image and raise changed_; WriteOutputs sends the
 * whole image, at once or on a later call. A failed read leaves the previous input image in place.
 * Methods that hold the slave's lock call others that take it again, so the semaphore has to admit
 * nested entry by its holder.
 */
#include "io/i2c/I2C_DigIoDevice.h"

#include <algorithm>

namespace io {

namespace {

int ClampBytes(int n) {
    return std::clamp(n, 0, I2C_DigIoDevice::kMaxBytes);
}

} // namespace

// The work buffer serves both directions, so it takes the larger count plus one byte for a
// checksum: 2 input and 4 output bytes give 5.
I2C_DigIoDevice::I2C_DigIoDevice(I2C_Interface* bus, uint8_t address, int inputBytes,
                                 int outputBytes, Initial outputs, bool checksum)
    : I2C_SlaveDevice(bus, address, std::max(ClampBytes(inputBytes), ClampBytes(outputBytes)) + 1,
                      checksum),
      inputs_(static_cast<size_t>(ClampBytes(inputBytes)), 0),
      outputs_(static_cast<size_t>(ClampBytes(outputBytes)),
               outputs == Initial::Ones ? uint8_t{0xFF} : uint8_t{0}) {
    if (inputs_.empty() && outputs_.empty()) SetEnabled(false);
}

I2C_DigIoDevice::~I2C_DigIoDevice() = default;

int I2C_DigIoDevice::ReadInputs() {
    framework::SemaphoreLock hold(Lock());
    if (inputs_.empty()) return ErrorCode();
    std::vector<uint8_t> bytes(inputs_.size());
    const int status = Read(bytes.data(), InputBytes());
    if (status == i2cerr::kOk) inputs_ = bytes;
    return status;
}

int I2C_DigIoDevice::WriteOutputs() {
    framework::SemaphoreLock hold(Lock());
    if (outputs_.empty()) return ErrorCode();
    const std::vector<uint8_t> bytes = outputs_;
    changed_ = 0;
    return Write(bytes.data(), OutputBytes());
}

bool I2C_DigIoDevice::GetInputBit(int index, bool refresh) {
    framework::SemaphoreLock hold(Lock());
    if (index < 0 || index >= InputBits()) return false;
    if (refresh) ReadInputs();
    // Bits count from the lowest bit of byte 0, so index 10 is bit 2 of byte 1.
    return (inputs_[static_cast<size_t>(index / 8)] >> (index % 8)) & 1;
}

bool I2C_DigIoDevice::StoreBitLocked(int index, bool value) {
    uint8_t& byte = outputs_[static_cast<size_t>(index / 8)];
    const uint8_t mask = static_cast<uint8_t>(1u << (index % 8));
    const uint8_t next =
        value ? static_cast<uint8_t>(byte | mask) : static_cast<uint8_t>(byte & ~mask);
    // Storing the value a bit already has raises no mark and so causes no bus traffic.
    if (next == byte) return false;
    byte = next;
    changed_ = 1;
    return true;
}

void I2C_DigIoDevice::FinishLocked(WriteNow now) {
    // The mark may come from an earlier call made with WriteNow::No, so that pending change goes
    // out even if the present call altered nothing.
    if (now == WriteNow::Yes && changed_) WriteOutputs();
}

void I2C_DigIoDevice::SetOutputBit(int index, bool value, WriteNow now) {
    framework::SemaphoreLock hold(Lock());
    if (index < 0 || index >= OutputBits()) return;
    StoreBitLocked(index, value);
    FinishLocked(now);
}

void I2C_DigIoDevice::SetOutputBits(int first, int count, uint32_t value, WriteNow now) {
    framework::SemaphoreLock hold(Lock());
    // A range that overruns is dropped whole, not trimmed: with 16 output bits, first 12 and count
    // 4 fits, count 5 changes nothing.
    if (count < 1 || count > 16 || first < 0 || first + count > OutputBits()) return;
    for (int i = 0; i < count; ++i)
        StoreBitLocked(first + i, ((value >> i) & 1) != 0);
    FinishLocked(now);
}

void I2C_DigIoDevice::SetOutputBytes(int first, int count, const uint8_t* bytes, WriteNow now) {
    framework::SemaphoreLock hold(Lock());
    if (bytes == nullptr || count < 1 || first < 0 || first + count > OutputBytes()) return;
    for (int i = 0; i < count; ++i) {
        uint8_t& byte = outputs_[static_cast<size_t>(first + i)];
        if (byte != bytes[i]) changed_ = 1;
        byte = bytes[i];
    }
    FinishLocked(now);
}

bool I2C_DigIoDevice::OutputBit(int index) const {
    framework::SemaphoreLock hold(Lock());
    if (index < 0 || index >= OutputBits()) return false;
    return (outputs_[static_cast<size_t>(index / 8)] >> (index % 8)) & 1;
}

bool I2C_DigIoDevice::Changed() const {
    framework::SemaphoreLock hold(Lock());
    return changed_ != 0;
}

} // namespace io
