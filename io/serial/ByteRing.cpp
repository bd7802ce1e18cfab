/*
 * Keeps bytes in arrival order from head_ on, with a separate count that tells a full ring from an
 * empty one.
 */
#include "io/serial/ByteRing.h"

namespace io {

bool ByteRing::Push(const char* data, int count) {
    if (count < 0 || count > Free()) return false;
    PushSome(data, count);
    return true;
}

int ByteRing::PushSome(const char* data, int count) {
    int done = 0;
    while (done < count && size_ < Capacity()) {
        // With capacity 8, head_ 6 and size_ 3, the byte goes to index 1.
        bytes_[(head_ + size_) % Capacity()] = data[done++];
        ++size_;
    }
    return done;
}

bool ByteRing::Pop(char& out) {
    if (size_ == 0) return false;
    out = bytes_[head_];
    head_ = (head_ + 1) % Capacity();
    --size_;
    return true;
}

} // namespace io
