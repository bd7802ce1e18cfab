// StepSuppression: the photometer's measurement process. Reference and
// measure readings arrive in turn; each new pair gives a concentration,
// except that a reading which jumps by more than the threshold against the
// one before is held back until the next reading shows whether the jump
// was a spike (discarded) or lasting (published late). It keeps the step
// statistics behind the lamp-stability warning and the lamp power cycle.
#pragma once

#include "control/EMovingCounter.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace ozone {

// The stored settings ("CONFIG/N480 STEP-4").
struct StepConfig {
    static constexpr size_t kRecordBytes = 15;
    static constexpr int kMaxWarningSamples = 2000;

    bool enabled = true;
    float thresholdPct = 0.02f;
    uint16_t warningSamples = 600;
    float warningPct = 75.0f;
    float powerOffPct = 25.0f;

    // u8 enabled, f32 threshold, u16 samples, f32 warning %, f32 power-off %.
    void ToBytes(uint8_t* out) const;
    // False (unchanged) for a short image, non-finite or out-of-range values.
    bool FromBytes(const uint8_t* data, size_t size);
};

class StepSuppression {
public:
    // The concentration (PPB, NaN when it fails) of a reference and a measure.
    using Concentration = std::function<float(float referenceMv, float measureMv)>;
    // Publish: latest := c and into the filter. AddToFilter: held values.
    struct Sink {
        std::function<void(float ppb)> publish;
        std::function<void(float ppb)> addToFilter;
    };
    static constexpr uint64_t kStartupMs = 60000;

    StepSuppression(Concentration concentration, Sink sink);

    // Judges steps only once a minute has passed since this.
    void RestartStartup(uint64_t nowMs);
    void AddSample(float value, bool isReference, uint64_t nowMs);

    const StepConfig& Config() const { return config_; }
    // Applies settings: the counter is made anew for the warning samples,
    // the re-arm level recomputed; switching off ends a hold.
    void SetConfig(const StepConfig& config);
    void ClearStatistics();

    int State() const { return state_; }
    bool Holding() const { return holding_; }
    int Count() const { return counter_->Filled(); }
    int Steps() const { return counter_->TrueCount(); }
    float StepPercent() const;
    // The lamp-stability condition: the counter is full of evaluations and
    // more of them than the warning percent were steps.
    bool LampUnstable() const;
    bool PowerCycleRequested() const;
    // A performed power cycle disarms the request until the steps fall
    // below the re-arm level.
    void Disarm() { armed_ = false; }
    float RearmPct() const;

private:
    bool Ready(uint64_t nowMs) const;
    bool Step(float a, float b) const;
    void Publish(float c);
    void AddToFilter(float c);
    void Evaluated(bool wasStep);
    void Reference(float v, uint64_t nowMs);
    void Measure(float v, uint64_t nowMs);

    Concentration concentration_;
    Sink sink_;
    StepConfig config_;
    std::unique_ptr<control::EMovingCounter> counter_;
    uint64_t startupMs_ = 0;
    int state_ = 0;
    float r_, m_, m2_, c1_, c2_;
    bool holding_ = false;
    bool armed_ = true;
};

} // namespace ozone
