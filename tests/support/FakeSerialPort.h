// FakeSerialPort: an in-memory serial port for unit tests of the UART
// device. The test hands over received bytes and reads what was written;
// the device's reader waits in instrument time, so the manual clock drives
// its time-outs.
#pragma once

#include "platform/SerialPort.h"
#include "platform/WaitCondition.h"

#include <mutex>
#include <string>

namespace test {

class FakeSerialPort : public platform::SerialPort {
public:
    // ---- the test's side (any thread)
    void Receive(const std::string& bytes);
    std::string TakeWritten();
    platform::LineSettings Applied() const;
    // Reads that waited for bytes so far.
    int Waits() const;

    // ---- the port
    bool Open(const std::string& path) override;
    bool OpenPseudoTerminal() override { return Open("/fake/pty"); }
    bool IsOpen() const override;
    std::string PeerPath() const override;
    bool Apply(const platform::LineSettings& settings) override;
    bool SetDtr(bool) override { return IsOpen(); }
    bool SetRts(bool) override { return IsOpen(); }
    bool SetBreak(bool) override { return IsOpen(); }
    int Write(const void* data, int count, int limitMs) override;
    int ReadUntil(void* buffer, int count, platform::InstrumentTime deadline) override;
    void Close() override;

private:
    mutable std::mutex mutex_;
    platform::WaitCondition changed_;
    bool open_ = false;
    std::string path_;
    std::string input_;
    std::string written_;
    platform::LineSettings settings_;
    int waits_ = 0;
};

} // namespace test
