// LeakCheck: the automatic leak check of the gas path. The diluent
// controller pressurises the closed manifold for a minute, then the input
// valve closes and the pressure must hold for the rest of six minutes.
// Driven by `step(nowMs)` so that it runs without threads in tests.
#pragma once

#include "framework/EString.h"

#include <cstdint>
#include <functional>

namespace diagnostics {

class LeakCheck {
public:
    static constexpr float kMinimumPsig = 25.0f;
    static constexpr float kAllowedDropPsig = 5.0f;
    static constexpr float kPressurisingMinutes = 1.0f;
    static constexpr float kTotalMinutes = 6.0f;
    static constexpr int kStepMs = 5000;

    enum class Phase { Pressurising, Holding, Passed, Failed, Aborted };

    // What the check drives and reads.
    struct Plant {
        std::function<void(const char* valve, bool on)> setValve;
        std::function<void(bool fullScale)> diluent; // group 1 at full scale, or off
        std::function<float()> pressure;             // group 1, PSIG
    };

    explicit LeakCheck(Plant plant) : plant_(std::move(plant)) {}

    // Valves for pressurising, group 1 at full scale.
    void begin(uint64_t nowMs);
    // One reading: the phase after it.
    Phase Step(uint64_t nowMs);
    void Abort() { phase_ = Phase::Aborted; }
    // Valves back and group 1 off.
    void Restore();

    Phase GetPhase() const { return phase_; }
    bool Finished() const { return phase_ != Phase::Pressurising && phase_ != Phase::Holding; }
    float LastPressure() const { return last_; }
    // "LEAK CHECK %0.1f PSIG, %0.0f%%" with the last reading.
    framework::EString ProgressText() const;
    // "LEAK CHECK PASSED/FAILED/ABORTED %0.1f PSIG".
    framework::EString ResultText() const;

private:
    void GetValve(const char* name, bool on);

    Plant plant_;
    Phase phase_ = Phase::Pressurising;
    uint64_t startMs_ = 0;
    float minutes_ = 0.0f;
    float last_ = 0.0f;
    float held_ = 0.0f;
};

} // namespace diagnostics
