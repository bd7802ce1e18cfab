// SerialDevice: one byte-stream endpoint (a UART, a socket, the front-panel
// display and keyboard, a null sink); the plain class is the null device.
#pragma once

#include "framework/NamedObject.h"

namespace io {

class SerialDevice : public framework::NamedObject {
public:
    SerialDevice() : framework::NamedObject("NullDevice", 0) {}
    SerialDevice(const char* name, uint16_t id) : framework::NamedObject(name, id) {}
    ~SerialDevice() override = default;

    // Two capability flags; true for every device but a UART. Nothing in the
    // instrument depends on them.
    virtual bool IsVirtualLine() const { return true; }
    virtual bool IgnoresLineFormat() const { return true; }
    virtual void SetDtr(bool /*on*/) {}
    virtual void SetBreak(bool /*on*/) {}
    // Time-out in ms; each device documents its convention. Returns the
    // number of bytes stored (0 on time-out or without data).
    virtual int Read(char* /*buffer*/, int /*count*/, int /*timeoutMs*/) { return 0; }
    // Returns the number of bytes accepted.
    virtual int Write(const char* /*buffer*/, int /*count*/) { return 0; }
    virtual int ReadByte(char* buffer, int timeoutMs) { return Read(buffer, 1, timeoutMs); }
    // Ends every blocked and later read (returning 0); used at shutdown.
    virtual void Close() {}
};

// The console null device ("ConsoleDevice", "COM1-NULL", "COM2-NULL"):
// discards writes and reads nothing.
class ConsoleSerialDevice : public SerialDevice {
public:
    ConsoleSerialDevice(const char* name = "ConsoleDevice", uint16_t id = 0)
        : SerialDevice(name, id) {}
    // A control call that has no effect here: returns `value` unchanged.
    virtual int Control(int /*code*/, int value) { return value; }
};

} // namespace io
