#include "ozone/FeedbackLoop.h"

#include <algorithm>
#include <cmath>

namespace ozone {

namespace {

constexpr float kNaN = NAN;
constexpr int kRecompute = 197;
constexpr int kAverageCapacity = 10;
constexpr uint32_t kOptions =
    control::PIDLoop::kIntegral | control::PIDLoop::kDerivative | control::PIDLoop::kNoClamp;

} // namespace

FeedbackLoop::FeedbackLoop()
    : average_(kNaN, kAverageCapacity, 1, kRecompute),
      drives_(kNaN, kDriveWindow, kDriveWindow, kRecompute) {}

void FeedbackLoop::Begin(const DriveLookup& start, const FeedbackParams& params, uint64_t nowMs) {
    params_ = params;
    result_ = start;
    const float setPoint = params.bench ? params.targetPpb : start.referenceMv;
    pid_ = control::PIDLoop(setPoint, 0.0f, 1.0f, 0.0f, params.ki, params.kd, kOptions);
    average_.Reset();
    average_.SetWindow(std::clamp(params.filterSize, 1, kAverageCapacity));
    drives_.Reset();
    drives_.Add(start.driveMv);
    learnedAtMs_ = nowMs;
    firstStore_ = true;
    pending_ = false;
}

// The drive is the starting drive plus the loop's output. The integrator is
// held so that the drive stays within 0 .. 5000 mV: a detector that is not
// fitted or reads a static value cannot wind it up.
// A drive held at a limit is not learned: the loop has not settled there.
float FeedbackLoop::DriveFor(float x, bool& held) {
    float drive = result_.driveMv + pid_.Compute(x);
    const float bounded = std::clamp(drive, 0.0f, kDriveHighMv);
    held = drive != bounded;
    if (held && pid_.ki > 0.0f) {
        pid_.integral -= (drive - bounded) / pid_.ki;
        pid_.output -= drive - bounded;
    }
    return std::isfinite(bounded) ? bounded : result_.driveMv;
}

FeedbackStep FeedbackLoop::Tick(const FeedbackInputs& in, uint64_t nowMs) {
    FeedbackStep step;
    if (params_.bench && std::isnan(in.measurement)) return step;
    average_.Add(in.measurement);
    const float x = average_.Value();
    if (std::isnan(x)) return step;
    step.acted = true;
    bool held = false;
    step.driveMv = DriveFor(x, held);
    const float d = step.driveMv;
    if (held || d < kDriveLowMv || d > kDriveHighMv) {
        pending_ = false;
        return step;
    }
    drives_.Add(d);
    if (!(drives_.Value() <= params_.driveStabilMv)) {
        pending_ = false;
        return step;
    }
    DriveLookup point = result_;
    point.driveMv = d;
    if (params_.bench) {
        // Only a reported value near the target proves the drive.
        const float m = in.reportedPpb;
        if (std::isnan(m) || std::fabs(m - params_.targetPpb) > params_.cacheResolPpb) {
            pending_ = false;
            return step;
        }
        point.key = DriveTable::KeyOf(m, params_.flowLpm);
        point.referenceMv = in.referenceMv;
    }
    step.stable = true;
    const float minutes = static_cast<float>(nowMs - learnedAtMs_) / 60000.0f;
    if (firstStore_ || minutes >= kLearnIntervalMin) {
        step.store = true;
        step.point = point;
        learnedAtMs_ = nowMs;
        firstStore_ = false;
        pending_ = false;
    } else {
        pending_ = true;
        pendingPoint_ = point;
    }
    return step;
}

bool FeedbackLoop::TakePending(DriveLookup& point) {
    if (!pending_) return false;
    pending_ = false;
    point = pendingPoint_;
    point.index = result_.index;
    return true;
}

} // namespace ozone
