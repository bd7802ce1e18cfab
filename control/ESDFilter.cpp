#include "control/ESDFilter.h"

#include <cmath>

namespace control {

namespace {
float FactorFor(int window) {
    return window >= 2 ? 1.0f / static_cast<float>(window - 1) : 1.0f;
}
} // namespace

ESDFilter::ESDFilter(float initialValue, int capacity, int window, int recomputeInterval)
    : EMAFilter(initialValue, capacity, window, recomputeInterval), factor_(FactorFor(Window())),
      lastSD_(initialValue) {
    SetClassId(kClassId);
}

void ESDFilter::Add(float x) {
    EMAFilter::Add(x);
    sdValid_ = false;
}

float ESDFilter::Value() {
    if (Empty() || sdValid_) return lastSD_;
    const float mean = EMAFilter::Value();
    lastSD_ = std::sqrt(PairwiseSquares(Window(), mean) * factor_);
    sdValid_ = true;
    return lastSD_;
}

void ESDFilter::Reset() {
    EMAFilter::Reset();
    lastSD_ = InitialValue();
    sdValid_ = false;
}

void ESDFilter::SetWindow(int n) {
    EMAFilter::SetWindow(n);
    // The factor follows the window in use (a request above the capacity is
    // clamped), so the deviation stays that of the samples averaged.
    factor_ = FactorFor(Window());
    sdValid_ = false;
}

} // namespace control
