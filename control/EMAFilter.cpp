/*
 * Keeps samples in a ring and works out their mean lazily: Add only stores the sample and adjusts
 * deltaSum_, and Value divides when asked. countdown_ links the two: at zero, Value sums the whole
 * window again, which also discards the rounding error gathered in deltaSum_. Anything that
 * changes the window must therefore zero countdown_, because baseSum_ holds only for the old one.
 */
#include "control/EMAFilter.h"

#include <algorithm>
#include <cmath>

namespace control {

// The initialisers read capacity_ and window_, so those must stay declared before invWindow_ and
// buffer_. The scratch part holds one cell per pair, rounded up: capacity 5 gives 5 + 3 cells.
EMAFilter::EMAFilter(float initialValue, int capacity, int window, int recomputeInterval)
    : capacity_(std::clamp(capacity, 1, kMaxCapacity)),
      window_(window <= 0 ? 1 : std::min(window, capacity_)),
      invWindow_(1.0f / static_cast<float>(window_)),
      buffer_(static_cast<size_t>(capacity_ + (capacity_ + 1) / 2), 0.0f),
      initialValue_(initialValue), lastValue_(initialValue), recomputeInterval_(recomputeInterval) {
    SetClassId(kClassId);
}

void EMAFilter::Add(float x) {
    // Infinities are refused as NaN is: either would stay in the sums.
    if (!std::isfinite(x)) return;
    if (empty_) {
        std::fill(buffer_.begin(), buffer_.begin() + window_, x);
        pos_ = window_ == capacity_ ? 0 : window_;
        countdown_ = 0;
        empty_ = false;
        valueValid_ = false;
        return;
    }
    // With an interval of 3, two samples after a full sum are incremental; the third only brings
    // countdown_ to 0, since Value will sum afresh. The leaving sample must be read before the
    // store below, which overwrites it when the window equals the capacity.
    if (countdown_ > 1) {
        deltaSum_ += x - SampleBack(window_);
        --countdown_;
    } else if (countdown_ > 0) {
        --countdown_;
    }
    buffer_[static_cast<size_t>(pos_)] = x;
    pos_ = pos_ + 1 == capacity_ ? 0 : pos_ + 1;
    valueValid_ = false;
}

float EMAFilter::Value() {
    if (empty_) return initialValue_;
    if (countdown_ <= 0) {
        baseSum_ = PairwiseSum(window_);
        deltaSum_ = 0.0f;
        countdown_ = recomputeInterval_;
        valueValid_ = false;
    }
    if (!valueValid_) {
        lastValue_ = (baseSum_ + deltaSum_) * invWindow_;
        valueValid_ = true;
    }
    return lastValue_;
}

void EMAFilter::Reset() {
    pos_ = 0;
    lastValue_ = initialValue_;
    countdown_ = 0;
    baseSum_ = 0.0f;
    deltaSum_ = 0.0f;
    empty_ = true;
    valueValid_ = false;
}

void EMAFilter::SetWindow(int n) {
    n = std::clamp(n, 1, capacity_);
    if (n == window_) return;
    // These cells may hold older samples or none. Growing from 2 to 4 at mean 10 gives 20 + 2 * 10
    // = 40, and 40 / 4 is still 10.
    if (!empty_ && n > window_) {
        const float average = EMAFilter::Value(); // the mean, whatever a subclass reports
        for (int back = window_ + 1; back <= n; ++back)
            buffer_[static_cast<size_t>(RingIndex(back))] = average;
    }
    window_ = n;
    invWindow_ = 1.0f / static_cast<float>(n);
    countdown_ = 0;
    valueValid_ = false;
}

int EMAFilter::RingIndex(int back) const {
    int i = pos_ - back;
    // With capacity 5, pos_ 1 and back 3, -2 wraps to cell 3.
    while (i < 0)
        i += capacity_;
    return i;
}

float EMAFilter::SampleBack(int back) const {
    return buffer_[static_cast<size_t>(RingIndex(back))];
}

float EMAFilter::PairwiseSum(int m) {
    return Pairwise(m, false, 0.0f);
}

float EMAFilter::PairwiseSquares(int m, float mean) {
    return Pairwise(m, true, mean);
}

// Pairs of samples, oldest first, into the scratch cells; then neighbouring
// cells in pairs until one value is left.
float EMAFilter::Pairwise(int m, bool squares, float mean) {
    m = std::clamp(m, 1, capacity_);
    float* scratch = buffer_.data() + capacity_;
    auto term = [&](int back) {
        const float v = SampleBack(back);
        return squares ? (v - mean) * (v - mean) : v;
    };
    int cells = 0;
    for (int back = m; back > 0; back -= 2)
        scratch[cells++] = back > 1 ? term(back) + term(back - 1) : term(back);
    // Halving in place works because out never passes i, so no unread cell is overwritten; an odd
    // last cell is carried over, as in 3, 2, 1 cells.
    while (cells > 1) {
        int out = 0;
        for (int i = 0; i < cells; i += 2)
            scratch[out++] = i + 1 < cells ? scratch[i] + scratch[i + 1] : scratch[i];
        cells = out;
    }
    return scratch[0];
}

} // namespace control
