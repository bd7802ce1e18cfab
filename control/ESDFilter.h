// ESDFilter: the moving standard deviation (sample form, n - 1) over the
// window of a moving average.
#pragma once

#include "control/EMAFilter.h"

namespace control {

class ESDFilter : public EMAFilter {
public:
    static constexpr uint16_t kClassId = 54177;

    ESDFilter(float initialValue, int capacity, int window, int recomputeInterval);

    void Add(float x) override;
    // The standard deviation; the initial value before the first sample.
    float Value() override;
    void Reset() override;
    void SetWindow(int n) override;
    // The moving average the deviation is taken about.
    float Mean() { return EMAFilter::Value(); }

private:
    float factor_;
    float lastSD_;
    bool sdValid_ = false;
};

} // namespace control
