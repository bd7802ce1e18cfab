/*
 * Packs the booleans into a ring of 16-bit words and keeps a running count of the true ones, so
 * Add never rescans them.
 */
#include "control/EMovingCounter.h"

#include <algorithm>

namespace control {

EMovingCounter::EMovingCounter(int size)
    : size_(std::clamp(size, 1, kMaxSize)), bits_(static_cast<size_t>((size_ + 15) / 16), 0) {
    SetClassId(kClassId);
}

bool EMovingCounter::Bit(int i) const {
    return (bits_[static_cast<size_t>(i / 16)] >> (i % 16)) & 1u;
}

void EMovingCounter::SetBit(int i, bool b) {
    uint16_t& word = bits_[static_cast<size_t>(i / 16)];
    const auto mask = static_cast<uint16_t>(1u << (i % 16));
    word = b ? static_cast<uint16_t>(word | mask) : static_cast<uint16_t>(word & ~mask);
}

int EMovingCounter::Add(bool b) {
    // When full, oldest_ equals write_, so the old bit must leave the count before SetBit
    // overwrites it.
    if (filled_ >= size_) {
        if (Bit(oldest_)) --trueCount_;
        oldest_ = oldest_ + 1 == size_ ? 0 : oldest_ + 1;
        --filled_;
    }
    SetBit(write_, b);
    if (b) ++trueCount_;
    write_ = write_ + 1 == size_ ? 0 : write_ + 1;
    ++filled_;
    return trueCount_;
}

// The bits can stay: each is written again before Add reads it as the oldest.
void EMovingCounter::Reset() {
    filled_ = 0;
    write_ = 0;
    oldest_ = 0;
    trueCount_ = 0;
}

} // namespace control
