// The photometer's arithmetic: ozone from a reference and a measure reading
// by the Beer-Lambert law, corrected to 0 degrees C and 29.92 in-Hg and for
// the pressure difference between the two phases, and the bench
// calibration's span and offset.
#pragma once

#include <limits>

namespace ozone {

struct ConcentrationInputs {
    float darkOffsetMv = 0.0f;
    float pathLengthCm = 41.96f;
    float cellTempK = std::numeric_limits<float>::quiet_NaN(); // average; NaN: no correction
    float pressureAfterMeasureInHg = std::numeric_limits<float>::quiet_NaN();
    float pressureAfterReferenceInHg = std::numeric_limits<float>::quiet_NaN();
    bool pressureDeltaCompensation = true;
    float pdeltaGain = 0.0f; // PPB per in-Hg
};

// PPB before span and offset; NaN when a reading is missing, not above the
// dark offset, or the transmission is 0.015 or less.
float Concentration(float referenceMv, float measureMv, const ConcentrationInputs& in);

// The temperature and pressure factor k (1.0 without both averages).
float StandardConditionsFactor(float cellTempK, float pressureInHg);

struct SpanCorrection {
    float slope = 1.0f;      // O3_SLOPE
    float slopeConst = 1.0f; // O3_SLOPE_CONST
    float offsetPpb = 0.0f;  // O3_OFFSET
};
// raw x O3_SLOPE x O3_SLOPE_CONST + O3_OFFSET; NaN stays NaN.
float Correct(float rawPpb, const SpanCorrection& span);

} // namespace ozone
