// The arithmetic of the photometer calibrations: the bench zero and span
// (O3_SLOPE and O3_OFFSET from two raw/actual points) and the gain of the
// pressure-delta compensation.
#pragma once

namespace ozone {

struct BenchPoint {
    float rawPpb = 0.0f;
    float actualPpb = 0.0f;
};

struct BenchLimits {
    float slopeLow = 0.85f, slopeHigh = 1.15f;        // O3_SLOPE
    float offsetLow = -1000.0f, offsetHigh = 1000.0f; // O3_OFFSET
};

struct BenchResult {
    bool ok = false;
    float slope = 1.0f;  // for O3_SLOPE (already divided by O3_SLOPE_CONST)
    float offset = 0.0f; // for O3_OFFSET
};

// The line through the zero and span points. Fails (nothing to store) when
// a point is not a number, the two raw values are equal, or the slope or
// the offset falls outside its variable's range; the range checks fail for
// NaN.
BenchResult ComputeBench(const BenchPoint& zero, const BenchPoint& span, float slopeConst,
                         const BenchLimits& limits);

// The pressure-compensation calibration's outcome.
enum class PressureCompOutcome { Passed, Failed, DeltaInvalid, Invalid };
struct PressureCompResult {
    PressureCompOutcome outcome = PressureCompOutcome::Invalid;
    float gain = 0.0f; // -c / dp (Passed and Failed)
};
// With zero air, the gain that makes c + dp x gain = 0; Failed outside
// -200 .. 200 (PDELTA_GAIN's range given as low/high).
PressureCompResult ComputePressureComp(float rawPpb, float pressureDeltaInHg,
                                       float gainLow = -200.0f, float gainHigh = 200.0f);

} // namespace ozone
