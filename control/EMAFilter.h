// EMAFilter: a moving average over a ring of samples. Sums are formed
// pairwise and, between full recomputations, updated incrementally, so that
// long single-precision averages keep their precision.
#pragma once

#include "control/EDigitalFilter.h"

#include <cstdint>
#include <vector>

namespace control {

class EMAFilter : public EDigitalFilter {
public:
    static constexpr uint16_t kClassId = 3350;
    static constexpr int kMaxCapacity = 1000;

    // Capacity is clamped to 1..1000; a window that is not positive is 1, and
    // at most the capacity. The value is initialValue until the first sample.
    EMAFilter(float initialValue, int capacity, int window, int recomputeInterval);

    // A NaN (or infinite) sample is ignored. The first sample fills the
    // whole window.
    void Add(float x) override;
    float Value() override;
    void Reset() override;
    // Clamped to 1..capacity. Cells that enter a grown window take the
    // current average, so the value does not jump.
    virtual void SetWindow(int n);

    int Capacity() const { return capacity_; }
    int Window() const { return window_; }
    bool Empty() const { return empty_; }
    float InitialValue() const { return initialValue_; }

protected:
    // Pairwise (balanced) sum of the newest m samples of the ring.
    float PairwiseSum(int m);
    // Pairwise sum of (x - mean)^2 over the newest m samples.
    float PairwiseSquares(int m, float mean);
    // The sample `back` places before the next write position (1: newest).
    float SampleBack(int back) const;

private:
    int RingIndex(int back) const;
    float Pairwise(int m, bool squares, float mean);

    int capacity_;
    int window_;
    float invWindow_;
    std::vector<float> buffer_; // capacity ring cells, then the scratch cells
    int pos_ = 0;
    float initialValue_;
    float lastValue_;
    int recomputeInterval_;
    int countdown_ = 0;
    float baseSum_ = 0.0f;
    float deltaSum_ = 0.0f;
    bool empty_ = true;
    bool valueValid_ = false;
};

} // namespace control
