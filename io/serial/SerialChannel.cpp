/*
 * Passes reads and writes on to whichever device is current; the pointer is atomic because Read
 * loads it without lock_, while Write and SetDevice take turns on that lock.
 */
#include "io/serial/SerialChannel.h"

#include "io/serial/SerialDevice.h"

#include <cstring>

namespace io {

SerialChannel::SerialChannel(const char* name, uint16_t id, SerialDevice* device)
    : framework::NamedObject(name, id), device_(device) {
    SetClassId(kClassId);
}

SerialChannel::~SerialChannel() = default;

int SerialChannel::Read(char* buffer, int count, int timeoutMs) {
    SerialDevice* device = device_.load();
    if (!device || !buffer || count <= 0) return 0;
    return device->Read(buffer, count, timeoutMs);
}

int SerialChannel::Write(const char* data, int length) {
    if (!data || length <= 0) return 0;
    framework::SemaphoreLock hold(lock_);
    SerialDevice* device = device_.load();
    return device ? device->Write(data, length) : 0;
}

int SerialChannel::WriteString(const char* text) {
    if (!text) return 0;
    return Write(text, static_cast<int>(std::strlen(text)));
}

SerialDevice* SerialChannel::Device() const {
    framework::SemaphoreLock hold(lock_);
    return device_.load();
}

// Waits for a Write in progress, but not for a Read: one that has already started stays on the
// device it loaded.
void SerialChannel::SetDevice(SerialDevice* device) {
    framework::SemaphoreLock hold(lock_);
    device_.store(device);
}

} // namespace io
