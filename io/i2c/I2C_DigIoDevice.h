// I2C_DigIoDevice: an I2C slave with input and output bytes, kept as bit
// buffers that are read from and written to the device on request.
#pragma once

#include "io/i2c/I2C_SlaveDevice.h"

#include <vector>

namespace io {

class I2C_DigIoDevice : public I2C_SlaveDevice {
public:
    static constexpr int kMaxBytes = 100;
    enum class Initial { Zeros, Ones };
    enum class WriteNow { No, Yes };

    // Byte counts are kept within 0 to 100; with both 0 the device is
    // disabled (it has nothing to transfer).
    I2C_DigIoDevice(I2C_Interface* bus, uint8_t address, int inputBytes, int outputBytes,
                    Initial outputs = Initial::Zeros, bool checksum = false);
    ~I2C_DigIoDevice() override;

    // Slot 13: the input bytes from the device into the input buffer (on
    // success only). Slot 14: the output buffer to the device; clears the
    // changed mark. Both return the error code.
    virtual int ReadInputs();
    virtual int WriteOutputs();

    // False for an index outside the inputs; `refresh` reads the device first.
    bool GetInputBit(int index, bool refresh);
    // Changes mark the outputs changed; with WriteNow::Yes a change is
    // written at once. Indexes outside the outputs are ignored.
    void SetOutputBit(int index, bool value, WriteNow now);
    // Bits first .. first + count - 1 from bits 0 .. count - 1 of value;
    // count 1 to 16, the whole range inside the outputs, else ignored.
    void SetOutputBits(int first, int count, uint32_t value, WriteNow now);
    void SetOutputBytes(int first, int count, const uint8_t* bytes, WriteNow now);

    bool OutputBit(int index) const;
    int InputBytes() const { return static_cast<int>(inputs_.size()); }
    int OutputBytes() const { return static_cast<int>(outputs_.size()); }
    int InputBits() const { return InputBytes() * 8; }
    int OutputBits() const { return OutputBytes() * 8; }
    bool Changed() const;

private:
    bool StoreBitLocked(int index, bool value);
    void FinishLocked(WriteNow now);

    std::vector<uint8_t> inputs_;
    std::vector<uint8_t> outputs_;
    uint8_t changed_ = 0;
};

} // namespace io
