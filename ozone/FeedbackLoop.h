// FeedbackLoop: the REF and BNCH correction of the lamp drive. A PID
// element (integral and derivative only) moves the drive away from the
// table's drive so that the reference detector (REF) or the photometer's
// concentration (BNCH) meets its set-point; drives found stable are handed
// back for learning.
#pragma once

#include "control/EMAFilter.h"
#include "control/ESDFilter.h"
#include "control/PIDLoop.h"
#include "ozone/DriveTable.h"

#include <cstdint>

namespace ozone {

struct FeedbackParams {
    bool bench = false;
    float targetPpb = 0.0f; // the requested concentration
    float flowLpm = 0.0f;   // the total flow
    float ki = 0.1f;        // REF_INTEG, or BENCH_INTEG x 0.2 x flow
    float kd = 0.2f;        // REF_DERIV, or BENCH_DERIV x 0.2 x flow
    int filterSize = 4;     // REF_FSIZE / BENCH_FSIZE
    float driveStabilMv = 10.0f;
    float cacheResolPpb = 2.0f;
};

// One tick's readings.
struct FeedbackInputs {
    float measurement = 0.0f; // REF: reference (mV); BNCH: latest corrected PPB
    float reportedPpb = 0.0f; // BNCH: the photometer's reported value
    float referenceMv = 0.0f; // BNCH: the reference reading stored with a point
};

struct FeedbackStep {
    bool acted = false;   // false: a BNCH tick without a measurement
    float driveMv = 0.0f; // the drive to set
    bool store = false;   // `point` is to be learned
    DriveLookup point;
    bool stable = false; // the drive was stable (the adjusting flag clears)
};

class FeedbackLoop {
public:
    static constexpr float kLearnIntervalMin = 20.0f;
    static constexpr float kDriveLowMv = 10.0f;
    static constexpr float kDriveHighMv = 5000.0f;
    static constexpr int kDriveWindow = 5;

    FeedbackLoop();

    // Starts from the table's result; the drive is `start.driveMv`.
    void Begin(const DriveLookup& start, const FeedbackParams& params, uint64_t nowMs);
    FeedbackStep Tick(const FeedbackInputs& in, uint64_t nowMs);
    // Leaving the mode: the point to learn when one was pending.
    bool TakePending(DriveLookup& point);
    // A stored point keeps its new index for later stores.
    void Stored(int index) { result_.index = index; }

    float StartDriveMv() const { return result_.driveMv; }
    float SetPoint() const { return pid_.setPoint; }
    const control::PIDLoop& Pid() const { return pid_; }

private:
    float DriveFor(float x, bool& held);

    FeedbackParams params_;
    DriveLookup result_;
    control::PIDLoop pid_;
    control::EMAFilter average_;
    control::ESDFilter drives_;
    DriveLookup pendingPoint_;
    uint64_t learnedAtMs_ = 0;
    bool firstStore_ = true;
    bool pending_ = false;
};

} // namespace ozone
