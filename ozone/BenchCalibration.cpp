/*
 * Works out calibration constants from readings passed in, without touching stored variables. Both
 * functions start from a result that means failure and fill it in only as the checks pass, so an
 * early return needs no cleanup.
 */
#include "ozone/BenchCalibration.h"

#include <cmath>

namespace ozone {

namespace {

bool Within(float v, float low, float high) {
    return v >= low && v <= high; // false for NaN
}

} // namespace

BenchResult ComputeBench(const BenchPoint& zero, const BenchPoint& span, float slopeConst,
                         const BenchLimits& limits) {
    BenchResult r;
    if (std::isnan(zero.rawPpb) || std::isnan(span.rawPpb)) return r;
    const float dx = span.rawPpb - zero.rawPpb;
    if (dx == 0.0f || !(slopeConst != 0.0f)) return r;
    const float slope = (span.actualPpb - zero.actualPpb) / dx;
    // The stored slope excludes slopeConst because Correct multiplies by both: a slope of 1.1 with
    // a constant of 1.1 stores 1.0.
    const float slopeVar = slope / slopeConst;
    const float offset = zero.actualPpb - zero.rawPpb * slope;
    if (!std::isfinite(slopeVar) || !std::isfinite(offset)) return r;
    if (!Within(slopeVar, limits.slopeLow, limits.slopeHigh) ||
        !Within(offset, limits.offsetLow, limits.offsetHigh))
        return r;
    r.ok = true;
    r.slope = slopeVar;
    r.offset = offset;
    return r;
}

PressureCompResult ComputePressureComp(float rawPpb, float pressureDeltaInHg, float gainLow,
                                       float gainHigh) {
    PressureCompResult r;
    if (std::isnan(rawPpb) || std::isnan(pressureDeltaInHg)) return r;
    if (std::fabs(pressureDeltaInHg) < 0.001f) {
        r.outcome = PressureCompOutcome::DeltaInvalid;
        return r;
    }
    // For example, 10 PPB at a delta of -0.5 gives a gain of 20, and 10 + (-0.5 x 20) is 0.
    r.gain = -rawPpb / pressureDeltaInHg;
    r.outcome = Within(r.gain, gainLow, gainHigh) ? PressureCompOutcome::Passed
                                                  : PressureCompOutcome::Failed;
    return r;
}

} // namespace ozone
