// ByteRing: a fixed-capacity FIFO of bytes (the receive ring of a UART).
#pragma once

#include <vector>

namespace io {

class ByteRing {
public:
    explicit ByteRing(int capacity) : bytes_(capacity > 0 ? capacity : 1) {}

    int Capacity() const { return static_cast<int>(bytes_.size()); }
    int Size() const { return size_; }
    int Free() const { return Capacity() - size_; }
    bool Empty() const { return size_ == 0; }
    // Appends all `count` bytes, or none when they do not fit.
    bool Push(const char* data, int count);
    // Appends what fits; returns the number appended.
    int PushSome(const char* data, int count);
    // Removes the oldest byte; false when empty.
    bool Pop(char& out);
    void Clear() { head_ = size_ = 0; }

private:
    std::vector<char> bytes_;
    int head_ = 0;
    int size_ = 0;
};

} // namespace io
