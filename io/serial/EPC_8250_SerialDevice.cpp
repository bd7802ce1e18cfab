/*
 * Reads and writes a serial port, handing input out either as raw bytes or as edited lines. Read
 * drives the reception itself: ReceiveUntil passes what the port delivers through Received into
 * the ring, and ReadLine or ReadBlock then takes it out. readMutex_ admits one reader at a time
 * and is taken before ringMutex_, which guards the ring, the line count and the editor;
 * stateMutex_ guards the line settings. Close takes none of them, so it can end a Read that is
 * still waiting.
 */
#include "io/serial/EPC_8250_SerialDevice.h"

#include "framework/Kernel.h"
#include "platform/DebugOutput.h"

#include <algorithm>
#include <stdexcept>

namespace io {

namespace {

constexpr int kSliceMs = 1000;

platform::FlowControl FlowFor(int kind) {
    if (kind >= 1 && kind <= 5) return platform::FlowControl::Hardware;
    if (kind == 6 || kind == 9) return platform::FlowControl::XonXoff;
    return platform::FlowControl::None; // 0, and 7 (RTS toggling has no host equivalent)
}

// Bit 0x08 switches parity on; without it the other two bits are ignored and the result is None.
platform::Parity ParityFor(uint8_t format) {
    switch (format & 0x38) {
    case 0x08:
        return platform::Parity::Odd;
    case 0x18:
        return platform::Parity::Even;
    case 0x28:
        return platform::Parity::Mark;
    case 0x38:
        return platform::Parity::Space;
    default:
        return platform::Parity::None;
    }
}

} // namespace

EPC_8250_SerialDevice::EPC_8250_SerialDevice(EPC_Device* board, const char* name, uint16_t id,
                                             int portValue, int baud, uint16_t modeFlags,
                                             int transmitRing, bool lineMode,
                                             std::unique_ptr<platform::SerialPort> port)
    : SerialDevice(name, id), board_(board), portValue_(portValue), baud_(baud),
      mode_(static_cast<uint16_t>((modeFlags & 0x0FFF) | (lineMode ? kLineMode : 0))),
      transmitRing_(std::max(200, transmitRing)),
      port_(port ? std::move(port) : platform::MakeHostSerialPort()) {
    SetClassId(kClassId);
}

EPC_8250_SerialDevice::~EPC_8250_SerialDevice() {
    Close();
}

bool EPC_8250_SerialDevice::OpenPath(const std::string& path) {
    if (!port_->Open(path)) return false;
    return StartReceiving();
}

bool EPC_8250_SerialDevice::OpenPseudoTerminal() {
    if (!port_->OpenPseudoTerminal()) return false;
    return StartReceiving();
}

bool EPC_8250_SerialDevice::StartReceiving() {
    // Cleared before any read, since ReceiveUntil gives up while it is set. The result of
    // ApplySettings is not passed on: true means the port is open, not that it took the settings.
    closed_.store(false);
    ApplySettings();
    return true;
}

// Under readMutex_.
int EPC_8250_SerialDevice::ReceiveUntil(platform::InstrumentTime deadline) {
    // A negative result ends the callers' wait loops. Otherwise they look at the ring and not at
    // the count, because received bytes may not complete a line.
    if (closed_.load()) return -1;
    const int n = port_->ReadUntil(chunk_, static_cast<int>(sizeof chunk_), deadline);
    if (n > 0) Received(chunk_, n);
    return n;
}

void EPC_8250_SerialDevice::Received(const char* data, int count) {
    std::lock_guard<std::mutex> lock(ringMutex_);
    if (!LineMode()) {
        // In block mode, bytes that do not fit in the ring are dropped without being counted in
        // dropped_.
        ring_.PushSome(data, count);
        return;
    }
    for (int i = 0; i < count; ++i)
        ReceivedByte(data[i]);
}

// Under ringMutex_.
void EPC_8250_SerialDevice::ReceivedByte(char byte) {
    switch (editor_.Feed(byte)) {
    case LineEditor::Result::Pending:
        return;
    case LineEditor::Result::ComputerMode:
        SetTerminalMode(false);
        return;
    case LineEditor::Result::TerminalMode:
        SetTerminalMode(true);
        return;
    case LineEditor::Result::Line:
        break;
    }
    const std::string& line = editor_.Line();
    // A line goes in whole or not at all, so that lineCount_ matches the lines MoveLine can take
    // out. dropped_ counts refused lines, not bytes.
    if (lineCount_ >= kMaxPendingLines || !ring_.Push(line.data(), static_cast<int>(line.size()))) {
        dropped_.fetch_add(1);
        return;
    }
    ++lineCount_;
}

void EPC_8250_SerialDevice::SetTerminalMode(bool on) {
    uint16_t mode = mode_.load();
    // SetLineFormat changes other bits of mode_ under a different mutex. A failed exchange reloads
    // `mode`, so the new value is worked out again from the current bits and neither change is
    // lost.
    while (!mode_.compare_exchange_weak(
        mode, static_cast<uint16_t>(on ? (mode | kTerminalMode) : (mode & ~kTerminalMode)))) {
    }
}

int EPC_8250_SerialDevice::Read(char* buffer, int count, int timeoutMs) {
    if (!buffer || count <= 0) return 0;
    std::lock_guard<std::mutex> reading(readMutex_);
    try {
        return LineMode() ? ReadLine(buffer, count, timeoutMs)
                          : ReadBlock(buffer, count, timeoutMs);
    } catch (...) {
        // Unwinding has already released ringMutex_, which ResetLineState takes again. The pending
        // input is discarded and the caller sees 0, as after a time-out.
        ResetLineState();
        platform::DebugOutput("****Exception EPC_8250_SerialDevice::Read****\r\n");
        return 0;
    }
}

bool EPC_8250_SerialDevice::HasLine() {
    std::lock_guard<std::mutex> lock(ringMutex_);
    return lineCount_ > 0;
}

// Receives until a line is complete. Under readMutex_.
bool EPC_8250_SerialDevice::WaitLine(int timeoutMs) {
    // Zero or a negative time-out waits without limit, until a line comes, the port closes or the
    // kernel stops.
    if (timeoutMs <= 0) {
        while (!HasLine()) {
            if (ReceiveUntil(platform::kNoDeadline) < 0 || !framework::kernel::IsRunning())
                return false;
        }
        return !closed_.load();
    }
    // The wait runs in slices of at most a second. For 2500 ms they are 1000, 1000 and 500 ms;
    // `rest` then falls to -500 and the wait has timed out. A line already in the ring returns at
    // once without touching the port.
    for (int rest = timeoutMs;;) {
        const platform::InstrumentTime slice =
            platform::InstrumentAfterMs(static_cast<uint64_t>(std::min(rest, kSliceMs)));
        while (!HasLine() && platform::InstrumentNow() < slice) {
            if (ReceiveUntil(slice) < 0 || !framework::kernel::IsRunning()) return false;
        }
        if (HasLine()) return !closed_.load();
        rest -= kSliceMs;
        if (rest <= 0) {
            platform::DebugOutput("Timed out waiting for com line\r\n");
            return false;
        }
    }
}

int EPC_8250_SerialDevice::ReadLine(char* buffer, int count, int timeoutMs) {
    if (!WaitLine(timeoutMs)) return 0;
    const bool zero = (ModeFlags() & kZeroTerminate) != 0;
    std::lock_guard<std::mutex> lock(ringMutex_);
    // The ring was unlocked after WaitLine, so the count is checked again; MoveLine would
    // otherwise take it below zero.
    if (lineCount_ == 0) return 0;
    // One byte is kept back for the terminating zero, which the returned length leaves out.
    const int stored = MoveLine(buffer, zero ? count - 1 : count);
    if (zero) buffer[stored] = '\0';
    return stored;
}

// Moves one line out of the ring, storing at most `room` bytes; the rest of
// the line up to its terminator is dropped. Under ringMutex_.
int EPC_8250_SerialDevice::MoveLine(char* buffer, int room) {
    int stored = 0;
    char byte = 0;
    // Popping goes on after the buffer is full, so the next read starts at a line boundary. With
    // room for 4, a line of 10 bytes stores 4 and loses 6.
    while (ring_.Pop(byte)) {
        if (stored < room) buffer[stored++] = byte;
        if (byte == terminator_) break;
    }
    --lineCount_;
    return stored;
}

int EPC_8250_SerialDevice::ReadBlock(char* buffer, int count, int timeoutMs) {
    const bool zero = (ModeFlags() & kZeroTerminate) != 0;
    const int room = zero ? count - 1 : count;
    // Whatever has come without waiting, then up to the time-out for some.
    ReceiveUntil(platform::InstrumentNow());
    if (timeoutMs > 0) {
        const platform::InstrumentTime deadline =
            platform::InstrumentAfterMs(static_cast<uint64_t>(timeoutMs));
        // The first bytes to arrive end the wait; it does not go on until `count` is reached.
        while (RingEmpty() && platform::InstrumentNow() < deadline &&
               framework::kernel::IsRunning())
            if (ReceiveUntil(deadline) < 0) break;
    }
    std::lock_guard<std::mutex> lock(ringMutex_);
    int stored = 0;
    char byte = 0;
    // Unlike in line mode, what exceeds the room stays in the ring for the next call.
    while (stored < room && ring_.Pop(byte))
        buffer[stored++] = byte;
    if (zero) buffer[stored] = '\0';
    return stored;
}

void EPC_8250_SerialDevice::ResetLineState() {
    std::lock_guard<std::mutex> lock(ringMutex_);
    // Count, ring and editor are cleared under one lock, since a count left without its bytes
    // would report lines that are gone.
    lineCount_ = 0;
    ring_.Clear();
    editor_.Clear();
}

int EPC_8250_SerialDevice::Write(const char* buffer, int count) {
    if (!buffer || count <= 0) return 0;
    return port_->Write(buffer, count, kWriteLimitMs);
}

// The port's close wakes a reader waiting on it.
void EPC_8250_SerialDevice::Close() {
    // Set before the port closes, so that a reader woken by the close finds it and gives up.
    closed_.store(true);
    port_->Close();
}

int EPC_8250_SerialDevice::FlowKindFor(uint16_t handshake) {
    uint16_t h = handshake;
    // When bits conflict, 0x20 overrides 0x100, and 0x100 overrides 0x80. So 0x1A0 becomes 0xA0
    // and gives 9 (XON/XOFF), while 0x180 becomes 0x100 and gives 2 (hardware).
    if (h & 0x20)
        h &= static_cast<uint16_t>(~0x100);
    else if (h & 0x100)
        h &= static_cast<uint16_t>(~0x80);
    if ((h & 0x80) && (h & 0x20) && !(h & 0x10)) return 9;
    if (h & 0x80) return 6;
    if (h & 0x100) return 2;
    if ((h & 0x20) && (h & 0x10)) return 0;
    if (h & 0x20) return 7;
    return 0;
}

bool EPC_8250_SerialDevice::SetLineFormat(int baud, uint8_t format, uint16_t handshake) {
    {
        // The block ends before ApplySettings, which locks the same non-recursive mutex and would
        // otherwise deadlock.
        std::lock_guard<std::mutex> lock(stateMutex_);
        flowKind_ = FlowKindFor(handshake);
        uint16_t mode = mode_.load();
        while (!mode_.compare_exchange_weak(
            mode, static_cast<uint16_t>((mode & ~0x0FFF) | (handshake & 0x0FFF)))) {
        }
        // A format of 0x1B gives 8 data bits, one stop bit and even parity. Bit 0x04 asks for two
        // stop bits, which become one and a half with 5 data bits.
        dataBits_ = 5 + (format & 0x03);
        const bool two = (format & 0x04) != 0;
        stopBits_ =
            !two ? platform::StopBits::One
                 : (dataBits_ == 5 ? platform::StopBits::OneAndHalf : platform::StopBits::Two);
        parity_ = ParityFor(format);
        baud_ = baud;
    }
    return ApplySettings();
}

bool EPC_8250_SerialDevice::ApplySettings() {
    std::lock_guard<std::mutex> lock(stateMutex_);
    // With the port closed the stored settings remain, and StartReceiving applies them at the next
    // open.
    if (!port_->IsOpen()) return false;
    platform::LineSettings settings;
    settings.baud = baud_;
    settings.dataBits = dataBits_;
    settings.parity = parity_;
    settings.stopBits = stopBits_;
    settings.flow = FlowFor(flowKind_);
    const bool applied = port_->Apply(settings);
    if (flowKind_ == 0) {
        // Modem lines are absent on a pseudo-terminal; that is no failure.
        port_->SetDtr(false);
        port_->SetRts(false);
    }
    return applied;
}

} // namespace io
