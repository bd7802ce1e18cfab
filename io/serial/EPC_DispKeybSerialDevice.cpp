/*
 * Turns queued key codes into bytes for the reader and passes written text to whatever window is
 * attached at that moment.
 */
#include "io/serial/EPC_DispKeybSerialDevice.h"

#include "framework/TextOutput.h"

namespace io {

EPC_DispKeybSerialDevice::EPC_DispKeybSerialDevice(EPC_Device* board, const char* name, uint16_t id)
    : SerialDevice(name, id), board_(board) {
    SetClassId(kClassId);
}

int EPC_DispKeybSerialDevice::Read(char* buffer, int count, int timeoutMs) {
    if (!buffer) return 0;
    int stored = 0;
    while (stored < count) {
        // The time-out applies to each key, not to the whole read: with count 3 and 100 ms, nearly
        // 300 ms can pass.
        const uint16_t code = keys_.ReceiveValue(timeoutMs);
        if (code < kKeyBase) break;
        buffer[stored++] = static_cast<char>(code - kKeyBase);
    }
    return stored;
}

int EPC_DispKeybSerialDevice::Write(const char* buffer, int count) {
    if (!buffer || count <= 0) return 0;
    framework::TextOutput* window = window_.load();
    if (!window) return count;
    window->Write(buffer, count);
    return count;
}

} // namespace io
