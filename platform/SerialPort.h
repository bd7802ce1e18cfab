// A host serial port: a termios device or a new pseudo-terminal, with line
// settings, modem lines, break, a write with a time limit and a read that
// waits on the reader's own thread, in instrument time, until Close() wakes
// it. MakeHostSerialPort gives the host's; tests use an in-memory one
// (tests/support/FakeSerialPort.h).
#pragma once

#include "platform/WaitCondition.h"

#include <memory>
#include <string>

namespace platform {

enum class Parity { None, Odd, Even, Mark, Space };
enum class StopBits { One, OneAndHalf, Two };
enum class FlowControl { None, Hardware, XonXoff };

struct LineSettings {
    int baud = 19200;
    int dataBits = 8; // 5 to 8
    Parity parity = Parity::None;
    StopBits stopBits = StopBits::One;
    FlowControl flow = FlowControl::None;
};

class SerialPort {
public:
    virtual ~SerialPort() = default;

    // Opens a terminal device in raw mode. False when it cannot be opened.
    virtual bool Open(const std::string& path) = 0;
    // Creates a pseudo-terminal in raw mode; PeerPath() is the side a user
    // opens. The port keeps that side open too, so data survives a user
    // closing and reopening it.
    virtual bool OpenPseudoTerminal() = 0;
    virtual bool IsOpen() const = 0;
    // The path of the other side of a pseudo-terminal (or the device path).
    virtual std::string PeerPath() const = 0;

    virtual bool Apply(const LineSettings& settings) = 0;
    virtual bool SetDtr(bool on) = 0;
    virtual bool SetRts(bool on) = 0;
    virtual bool SetBreak(bool on) = 0;

    // Writes what the port takes within `limitMs` instrument milliseconds;
    // returns the number of bytes written (0 when closed).
    virtual int Write(const void* data, int count, int limitMs) = 0;
    int Write(const void* data, int count) { return Write(data, count, 500); }
    // Waits on the calling thread until bytes arrive or the instrument
    // clock reaches `deadline` (kNoDeadline: no limit), then takes what is
    // there; returns their number (0 at the deadline), or -1 once the port
    // is closed (or has failed for good). An instrument task waiting here
    // counts as blocked on the manual clock.
    virtual int ReadUntil(void* buffer, int count, InstrumentTime deadline) = 0;
    int Read(void* buffer, int count) { return ReadUntil(buffer, count, kNoDeadline); }
    // Wakes every blocked read, waits for the readers to leave and closes.
    virtual void Close() = 0;
};

// The host's serial port (termios, pseudo-terminals).
std::unique_ptr<SerialPort> MakeHostSerialPort();

} // namespace platform
