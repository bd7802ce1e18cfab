// A host serial port: a termios device or a new pseudo-terminal, with line
// settings, modem lines, break, a write with a time limit and a blocking read
// that Close() wakes.
#pragma once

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
    SerialPort();
    ~SerialPort(); // closes
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens a terminal device in raw mode. False when it cannot be opened.
    bool Open(const std::string& path);
    // Creates a pseudo-terminal in raw mode; PeerPath() is the side a user
    // opens. The port keeps that side open too, so data survives a user
    // closing and reopening it.
    bool OpenPseudoTerminal();
    bool IsOpen() const;
    // The path of the other side of a pseudo-terminal (or the device path).
    std::string PeerPath() const;

    bool Apply(const LineSettings& settings);
    bool SetDtr(bool on);
    bool SetRts(bool on);
    bool SetBreak(bool on);

    // Writes what the port takes within `limitMs` instrument milliseconds;
    // returns the number of bytes written (0 when closed).
    int Write(const void* data, int count, int limitMs = 500);
    // Blocks until bytes arrive; returns their number, or -1 once the port is
    // closed (or has failed for good).
    int Read(void* buffer, int count);
    // Wakes every blocked Read, waits for the readers to leave and closes.
    void Close();

    struct Impl; // the host handles, defined in the source

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace platform
