// EMovingCounter: counts the true samples among the last N booleans.
#pragma once

#include "framework/RootObject.h"

#include <cstdint>
#include <vector>

namespace control {

class EMovingCounter : public framework::RootObject {
public:
    static constexpr uint16_t kClassId = 6636;
    static constexpr int kMaxSize = 2000;

    // Size clamped to 1..2000.
    explicit EMovingCounter(int size);

    // Adds a sample (dropping the oldest once N are held); the true count.
    int Add(bool b);
    // Forgets every sample.
    void Reset();
    int TrueCount() const { return trueCount_; }
    int Filled() const { return filled_; }
    int Size() const { return size_; }

private:
    bool Bit(int i) const;
    void SetBit(int i, bool b);

    int size_;
    std::vector<uint16_t> bits_;
    int filled_ = 0;
    int write_ = 0;
    int oldest_ = 0;
    int trueCount_ = 0;
};

} // namespace control
