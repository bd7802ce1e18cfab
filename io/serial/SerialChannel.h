// SerialChannel: a named, lockable handle on a serial device; each write call
// reaches the device as one unit, and the device can be replaced at run time.
#pragma once

#include "framework/AMXSemaphore.h"
#include "framework/NamedObject.h"
#include "framework/TextOutput.h"

#include <atomic>

namespace io {

class SerialDevice;

class SerialChannel : public framework::NamedObject, public framework::TextOutput {
public:
    static constexpr uint16_t kClassId = 0x6795;

    SerialChannel(const char* name, uint16_t id, SerialDevice* device);
    ~SerialChannel() override;
    SerialChannel(const SerialChannel&) = delete;
    SerialChannel& operator=(const SerialChannel&) = delete;

    // Forwarded to the device without the channel lock, so a blocked reader
    // never holds up writers. 0 without a device.
    virtual int Read(char* buffer, int count, int timeoutMs);
    // Under the channel lock: one device write. 0 without a device.
    int Write(const char* data, int length) override;
    int WriteString(const char* text);

    SerialDevice* Device() const;
    // Does not destroy the previous device; the caller owns both.
    void SetDevice(SerialDevice* device);

private:
    mutable framework::AMXSemaphore lock_{"scsm", framework::AMXSemaphore::kResource};
    std::atomic<SerialDevice*> device_;
};

} // namespace io
