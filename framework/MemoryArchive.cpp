#include "framework/MemoryArchive.h"

#include <cstring>

namespace framework {

int MemoryArchive::ReadBytes(void* buffer, int length) {
    if (length <= 0 || buffer == nullptr) return 0;
    const size_t avail = pos_ < bytes_.size() ? bytes_.size() - pos_ : 0;
    const size_t n = static_cast<size_t>(length) < avail ? static_cast<size_t>(length) : avail;
    if (n > 0) std::memcpy(buffer, bytes_.data() + pos_, n);
    pos_ += n;
    if (n < static_cast<size_t>(length)) error_ = true;
    return static_cast<int>(n);
}

int MemoryArchive::WriteBytes(const void* buffer, int length) {
    if (length <= 0 || buffer == nullptr) return 0;
    const auto* p = static_cast<const uint8_t*>(buffer);
    if (pos_ > bytes_.size()) bytes_.resize(pos_);
    const size_t n = static_cast<size_t>(length);
    // Bytes up to the old end are overwritten and the rest appended: size 10, position 8 and
    // length 5 overwrite 2 and append 3.
    const size_t overlap = bytes_.size() - pos_ < n ? bytes_.size() - pos_ : n;
    if (overlap > 0) std::memcpy(bytes_.data() + pos_, p, overlap);
    bytes_.insert(bytes_.end(), p + overlap, p + n);
    pos_ += n;
    return length;
}

bool MemoryArchive::SeekRelative(int delta) {
    // Widened before negating, because the lowest int has no positive counterpart.
    if (delta < 0 && static_cast<size_t>(-static_cast<long long>(delta)) > pos_) {
        error_ = true;
        return false;
    }
    // A negative delta wraps as unsigned, and the addition wraps back to the earlier position.
    const size_t target = pos_ + static_cast<size_t>(static_cast<long long>(delta));
    if (target > bytes_.size()) {
        error_ = true;
        return false;
    }
    pos_ = target;
    return true;
}

} // namespace framework
