/*
 * Turns two detector readings into a concentration by stages: dark offset, transmission,
 * logarithm, temperature and pressure factor, then pressure difference. Unusable input comes out
 * as NaN, while unknown cell conditions merely leave out their correction.
 */
#include "ozone/Concentration.h"

#include <cmath>

namespace ozone {

namespace {

constexpr float kStrayLight = 0.015f;
constexpr float kStrayLightLog = 0.0151136f;     // -ln(0.985)
constexpr float kStandardFactor = 0.10953689f;   // 29.92 in-Hg / 273.15 K
constexpr float kPpbPerAbsorbance = -3246753.0f; // 1e9 / 308 per atm per cm

bool Number(float v) {
    return !std::isnan(v);
}

} // namespace

float StandardConditionsFactor(float cellTempK, float pressureInHg) {
    if (!std::isfinite(cellTempK) || !std::isfinite(pressureInHg) || pressureInHg <= 0.0f)
        return 1.0f;
    return cellTempK * kStandardFactor / pressureInHg;
}

float Concentration(float referenceMv, float measureMv, const ConcentrationInputs& in) {
    constexpr float kNaN = NAN;
    if (!Number(referenceMv) || !Number(measureMv)) return kNaN;
    const float ref = referenceMv - in.darkOffsetMv;
    const float meas = measureMv - in.darkOffsetMv;
    if (!(ref > 0.0f) || !(meas > 0.0f)) return kNaN;
    const float t = meas / ref;
    // The logarithm below needs an argument above zero, so the transmission must exceed the stray
    // light share.
    if (!(t > kStrayLight) || !std::isfinite(t)) return kNaN;
    // The added constant makes equal readings give zero, since ln(1 - 0.015) + 0.0151136 is about
    // 0. A transmission of 0.98 gives about -0.0205, or 1587 PPB at k = 1 and 41.96 cm.
    const float c = std::log(t - kStrayLight) + kStrayLightLog;
    const float k = StandardConditionsFactor(in.cellTempK, in.pressureAfterMeasureInHg);
    if (!(in.pathLengthCm > 0.0f)) return kNaN;
    float ppb = c * k * kPpbPerAbsorbance / in.pathLengthCm;
    if (in.pressureDeltaCompensation && Number(in.pressureAfterMeasureInHg) &&
        Number(in.pressureAfterReferenceInHg))
        ppb += (in.pressureAfterMeasureInHg - in.pressureAfterReferenceInHg) * in.pdeltaGain;
    return std::isfinite(ppb) ? ppb : kNaN;
}

float Correct(float rawPpb, const SpanCorrection& span) {
    if (std::isnan(rawPpb)) return rawPpb;
    return rawPpb * span.slope * span.slopeConst + span.offsetPpb;
}

} // namespace ozone
