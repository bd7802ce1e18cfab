// EAdaptiveMAFilter: a moving average that shortens its window after a step
// in the signal, so it follows the step quickly, and returns to its normal
// window once the step is over (after a count of samples and/or a time).
#pragma once

#include "control/EMAFilter.h"

#include <cstdint>

namespace control {

class EAdaptiveMAFilter : public EMAFilter {
public:
    static constexpr uint16_t kClassId = 41204;

    // Option bits of configure.
    static constexpr uint32_t kRelativeTest = 0x01;
    static constexpr uint32_t kAbsoluteTest = 0x02;
    static constexpr uint32_t kCountCondition = 0x04;
    static constexpr uint32_t kTimeCondition = 0x08;
    static constexpr uint32_t kTransformCompare = 0x20;

    // prefilter (not owned, may be null) sees every sample before the step
    // test; the filter averages the raw samples.
    EAdaptiveMAFilter(float initialValue, int capacity, int recomputeInterval,
                      EDigitalFilter* prefilter = nullptr);

    // Add at the instrument tick (the time condition runs on it).
    void Add(float x) override;
    // Add with an explicit time, in instrument ms.
    void AddAt(float x, uint32_t nowMs);
    void Reset() override;
    // The short window is clamped to 1..capacity; the normal window is set
    // at once. relThreshold is a fraction (0.05 for 5 %).
    void Configure(int shortWindow, int normalWindow, int countThreshold, float timeThresholdS,
                   float relThreshold, float absThreshold, uint32_t options);

    bool InShort() const { return inShort_; }
    int NormalWindow() const { return normalWindow_; }
    int ShortWindow() const { return shortWindow_; }

protected:
    // The comparison transform of option 0x20 (identity).
    virtual float Transform(float x) const { return x; }

private:
    bool StepSeen(float y);
    void StepOverCheck(uint32_t nowMs);

    EDigitalFilter* prefilter_;
    uint32_t options_ = 0;
    int normalWindow_;
    int shortWindow_;
    int countThreshold_ = 0;
    float timeThresholdS_ = 0.0f;
    float relThreshold_ = 0.0f;
    float absThreshold_ = 0.0f;
    int count_ = 0;
    uint32_t stepStartMs_ = 0; // the stopwatch: start of the last step
    bool stepWatchRunning_ = false;
    bool inShort_ = false;
};

} // namespace control
