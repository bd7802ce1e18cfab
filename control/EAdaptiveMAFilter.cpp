/*
 * Compares each finite sample, after the optional prefilter, with the running mean before adding
 * the raw sample to it. A sample far enough off switches to the short window and restarts a count
 * and a stopwatch; later samples that are no step are counted until StepOverCheck restores the
 * normal window. Until Configure selects a test and a short window below the normal one, the mean
 * behaves like that of a plain EMAFilter.
 */
#include "control/EAdaptiveMAFilter.h"

#include "platform/Clock.h"

#include <algorithm>
#include <cmath>

namespace control {

EAdaptiveMAFilter::EAdaptiveMAFilter(float initialValue, int capacity, int recomputeInterval,
                                     EDigitalFilter* prefilter)
    : EMAFilter(initialValue, capacity, capacity, recomputeInterval), prefilter_(prefilter),
      normalWindow_(Capacity()), shortWindow_(Capacity()) {
    SetClassId(kClassId);
}

void EAdaptiveMAFilter::Add(float x) {
    AddAt(x, platform::TickMs());
}

void EAdaptiveMAFilter::AddAt(float x, uint32_t nowMs) {
    if (!std::isfinite(x)) return;
    const float y = prefilter_ ? prefilter_->Filter(x) : x;
    if (!Empty() && (options_ & (kRelativeTest | kAbsoluteTest)) && shortWindow_ < normalWindow_) {
        if (StepSeen(y)) {
            if (Window() != shortWindow_) SetWindow(shortWindow_);
            // Each further step sample restarts both conditions, so they run from the last one.
            count_ = 0;
            stepStartMs_ = nowMs;
            stepWatchRunning_ = true;
            inShort_ = true;
        } else if (inShort_) {
            ++count_;
            StepOverCheck(nowMs);
        }
    }
    EMAFilter::Add(x);
}

// A test that is not selected passes, so selected ones must all agree. With mean 100 and sample
// 106, e is 6 and r is 0.06: above a relThreshold_ of 0.05, but an absThreshold_ of 8 still
// rejects the step if both tests are on.
bool EAdaptiveMAFilter::StepSeen(float y) {
    float c = EMAFilter::Value();
    if (options_ & kTransformCompare) {
        c = Transform(c);
        y = Transform(y);
    }
    const float e = std::fabs(y - c);
    const bool relative = options_ & kRelativeTest;
    const float r = relative && c != 0.0f ? std::fabs(e / c) : 0.0f;
    const bool absStep = !(options_ & kAbsoluteTest) || e > absThreshold_;
    const bool relStep = !relative || c == 0.0f || r > relThreshold_;
    return absStep && relStep;
}

// With neither condition selected, the first sample that is no step ends the short window.
void EAdaptiveMAFilter::StepOverCheck(uint32_t nowMs) {
    const bool counted = !(options_ & kCountCondition) || count_ >= countThreshold_;
    // Unsigned subtraction keeps the elapsed time right across a wrap of the tick.
    const float seconds =
        stepWatchRunning_ ? static_cast<float>(nowMs - stepStartMs_) * 0.001f : 0.0f;
    const bool timed = !(options_ & kTimeCondition) || seconds >= timeThresholdS_;
    if (!counted || !timed) return;
    if (Window() != normalWindow_) SetWindow(normalWindow_);
    inShort_ = false;
}

void EAdaptiveMAFilter::Reset() {
    SetWindow(normalWindow_);
    EMAFilter::Reset();
    if (prefilter_) prefilter_->Reset();
    count_ = 0;
    stepWatchRunning_ = false;
    inShort_ = false;
}

void EAdaptiveMAFilter::Configure(int shortWindow, int normalWindow, int countThreshold,
                                  float timeThresholdS, float relThreshold, float absThreshold,
                                  uint32_t options) {
    shortWindow_ = std::clamp(shortWindow, 1, Capacity());
    normalWindow_ = std::clamp(normalWindow, 1, Capacity());
    countThreshold_ = countThreshold;
    timeThresholdS_ = timeThresholdS;
    relThreshold_ = relThreshold;
    absThreshold_ = absThreshold;
    options_ = options;
    count_ = 0;
    stepWatchRunning_ = false;
    inShort_ = false;
    if (Window() != normalWindow_) SetWindow(normalWindow_);
}

} // namespace control
