// EPC_8250_SerialDevice: a UART port (a host serial device or a
// pseudo-terminal) with an edited, line-by-line or a plain block receive path.
// There is no receiving thread: the reading task waits on the port itself
// and runs the receive path (line editing, the line ring) as bytes come.
#pragma once

#include "io/serial/ByteRing.h"
#include "io/serial/LineEditor.h"
#include "io/serial/SerialDevice.h"
#include "platform/SerialPort.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace io {

class EPC_Device;

class EPC_8250_SerialDevice : public SerialDevice {
public:
    static constexpr uint16_t kClassId = 0x9F8C;
    static constexpr uint16_t kTerminalMode = 0x0001;
    static constexpr uint16_t kZeroTerminate = 0x0002;
    static constexpr uint16_t kLineMode = 0x1000;
    static constexpr uint16_t kLineModeAlt = 0x2000;
    static constexpr int kReceiveRing = 20480;
    static constexpr int kMaxLine = 4096;
    static constexpr int kMaxPendingLines = 10000;
    static constexpr int kWriteLimitMs = 500;

    // Mode flags keep the low 12 bits of `modeFlags`, plus line mode unless
    // `lineMode` is false. No port is open until OpenPath or
    // OpenPseudoTerminal. `port` is the host port to use (tests give an
    // in-memory one); by default the host's.
    EPC_8250_SerialDevice(EPC_Device* board, const char* name, uint16_t id, int portValue, int baud,
                          uint16_t modeFlags, int transmitRing, bool lineMode = true,
                          std::unique_ptr<platform::SerialPort> port = {});
    ~EPC_8250_SerialDevice() override;

    bool OpenPath(const std::string& path);
    bool OpenPseudoTerminal();
    bool IsOpen() const { return port_->IsOpen(); }
    // Where a user reaches the port (the other side of a pseudo-terminal).
    std::string PortPath() const { return port_->PeerPath(); }

    // Baud rate, 8250 line-control byte and handshake flags (whose low 12
    // bits replace those of the mode flags). True when the port took them.
    bool SetLineFormat(int baud, uint8_t format, uint16_t handshake);

    bool IsVirtualLine() const override { return false; }
    bool IgnoresLineFormat() const override { return false; }
    void SetDtr(bool on) override { port_->SetDtr(on); }
    void SetBreak(bool on) override { port_->SetBreak(on); }
    // Line mode: waits for a complete line (time-out 0 or less without
    // limit, else in slices of at most 1000 ms) and stores it up to and
    // including its CR. Block mode: waits up to the time-out (0 or less: not
    // at all) for data and stores what is there. With mode flag 0x0002 a zero
    // follows the data; it always fits in `count`. A line longer than the
    // buffer is cut: the rest up to its end is dropped.
    int Read(char* buffer, int count, int timeoutMs) override;
    // To the port, at most 500 ms; 0 without a port.
    int Write(const char* buffer, int count) override;
    void Close() override;

    uint16_t ModeFlags() const { return mode_.load(); }
    bool LineMode() const { return (ModeFlags() & (kLineMode | kLineModeAlt)) != 0; }
    bool TerminalMode() const { return (ModeFlags() & kTerminalMode) != 0; }
    int FlowKind() const { return flowKind_; }
    int Baud() const { return baud_; }
    int DataBits() const { return dataBits_; }
    int PortValue() const { return portValue_; }
    EPC_Device* Board() const { return board_; }
    // Lines dropped because the ring was full.
    int DroppedLines() const { return dropped_.load(); }

    // Flow-control kind (0 to 9) for a set of handshake flags.
    static int FlowKindFor(uint16_t handshake);

private:
    bool StartReceiving();
    // Waits for bytes until `deadline` and runs them through the receive
    // path; -1 once the port is closed.
    int ReceiveUntil(platform::InstrumentTime deadline);
    void Received(const char* data, int count);
    void ReceivedByte(char byte);
    void SetTerminalMode(bool on);
    bool ApplySettings();
    bool HasLine();
    bool RingEmpty() {
        std::lock_guard<std::mutex> lock(ringMutex_);
        return ring_.Empty();
    }
    bool WaitLine(int timeoutMs);
    int ReadLine(char* buffer, int count, int timeoutMs);
    int ReadBlock(char* buffer, int count, int timeoutMs);
    int MoveLine(char* buffer, int room);
    void ResetLineState();

    EPC_Device* board_;
    int portValue_;
    int baud_;
    int dataBits_ = 8;
    platform::Parity parity_ = platform::Parity::None;
    platform::StopBits stopBits_ = platform::StopBits::One;
    int flowKind_ = 0;
    std::atomic<uint16_t> mode_;
    char terminator_ = '\r';
    int transmitRing_;

    std::mutex ringMutex_;  // the receive ring, editor and line count
    std::mutex readMutex_;  // one read at a time, which also receives
    std::mutex stateMutex_; // port settings
    ByteRing ring_{kReceiveRing};
    LineEditor editor_{kMaxLine, '\r'};
    int lineCount_ = 0; // complete lines in the ring
    std::atomic<int> dropped_{0};
    std::atomic<bool> closed_{false};
    char chunk_[256]; // received bytes, under readMutex_

    std::unique_ptr<platform::SerialPort> port_;
};

} // namespace io
