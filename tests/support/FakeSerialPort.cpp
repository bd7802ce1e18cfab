/*
 * Passes bytes between a test and the device through two strings, one for each direction, under a
 * single mutex. A read blocks on the condition until input arrives, the port closes or the
 * deadline passes; Receive and Close are what wake it.
 */
#include "tests/support/FakeSerialPort.h"

#include <algorithm>
#include <cstring>

namespace test {

// The port need not be open: the bytes stay queued, and Open does not discard them.
void FakeSerialPort::Receive(const std::string& bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    input_ += bytes;
    changed_.NotifyAll();
}

std::string FakeSerialPort::TakeWritten() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string written;
    written.swap(written_);
    return written;
}

platform::LineSettings FakeSerialPort::Applied() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return settings_;
}

int FakeSerialPort::Waits() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return waits_;
}

bool FakeSerialPort::Open(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (open_ || path.empty()) return false;
    open_ = true;
    path_ = path;
    return true;
}

bool FakeSerialPort::IsOpen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return open_;
}

std::string FakeSerialPort::PeerPath() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return path_;
}

bool FakeSerialPort::Apply(const platform::LineSettings& settings) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!open_) return false;
    settings_ = settings;
    return true;
}

// Takes everything at once, so the time limit has no effect.
int FakeSerialPort::Write(const void* data, int count, int) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!open_ || !data || count <= 0) return 0;
    written_.append(static_cast<const char*>(data), static_cast<size_t>(count));
    return count;
}

// Returns -1 for a closed port or bad arguments, 0 when the deadline passes without input,
// otherwise the number of bytes read.
int FakeSerialPort::ReadUntil(void* buffer, int count, platform::InstrumentTime deadline) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!open_ || !buffer || count <= 0) return -1;
    auto ready = [&] { return !open_ || !input_.empty(); };
    if (!ready()) {
        // Counted under the lock before waiting, so a test that sees the count rise knows the
        // reader has gone to wait and can then advance the clock.
        ++waits_;
        if (deadline == platform::kNoDeadline)
            changed_.Wait(lock, ready);
        else
            changed_.WaitUntil(lock, deadline, ready);
    }
    if (!open_) return -1;
    // The rest stays for the next read: with 10 bytes queued and room for 4, 6 remain.
    const size_t n = std::min(input_.size(), static_cast<size_t>(count));
    std::memcpy(buffer, input_.data(), n);
    input_.erase(0, n);
    return static_cast<int>(n);
}

void FakeSerialPort::Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = false;
    changed_.NotifyAll();
}

} // namespace test
