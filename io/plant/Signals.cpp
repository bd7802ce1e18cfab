/*
 * Stateless conversions: physical values become sensor millivolts, AdcCounts turns millivolts into
 * counts, and the two DAC functions go from counts back to millivolts. The temperature curve is
 * inverted by iteration, the flow table by interpolation.
 */
#include "io/plant/Signals.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace plant {
namespace {

// VOLTS_TO_DEGC, volts to degrees C.
constexpr double kPoly[] = {-20.082975, 49.600201, -13.434315, 2.1327763, -0.024025466};

double Poly(double v) {
    double r = 0.0;
    for (int i = 4; i >= 0; --i)
        r = r * v + kPoly[i];
    return r;
}

double PolySlope(double v) {
    return kPoly[1] + 2 * kPoly[2] * v + 3 * kPoly[3] * v * v + 4 * kPoly[4] * v * v * v;
}

// MV_TO_LPM, mV to SLPM.
constexpr double kFlowMv[] = {1000, 2300, 2960, 3410, 3820, 4180, 4420, 4660, 4800, 4900, 5000};
constexpr double kFlowLpm[] = {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0};

} // namespace

int32_t AdcCounts(double mv, const AdcModel& adc) {
    // Mains below 55 Hz gives the larger count range. At 60 Hz and without errors, 2500 mV becomes
    // 40000 counts.
    const double fullScale = adc.mainsHz < 55.0 ? 96000.0 : 80000.0;
    const double v = mv * (1.0 + adc.gainPct / 100.0) + adc.offsetMv;
    double counts = std::round(v * fullScale / 5000.0);
    // A NaN would pass through the clamp and make the integer cast undefined.
    if (!std::isfinite(counts)) counts = 0.0;
    return static_cast<int32_t>(std::clamp(counts, -0.02 * fullScale, 1.02 * fullScale));
}

double MainDacMv(int32_t counts, double offsetMv, double gainPct) {
    // The range overlaps 0 to 5 V at both ends: 0 counts is -250 mV, 4095 counts is 5250 mV.
    const double v = 5000.0 * (-0.05 + 1.10 * static_cast<double>(counts) / 4095.0);
    return v * (1.0 + gainPct / 100.0) + offsetMv;
}

double LampDacMv(int32_t counts) {
    return static_cast<double>(counts) * 5000.0 / 4095.0;
}

double PressureMv(double value, double fullScale) {
    return 250.0 + value * 4750.0 / fullScale;
}

double TemperatureMv(double degC) {
    // Only the starting guess is clamped, not the result; 10 degrees starts at 1 V.
    double v = std::clamp((degC + 20.0) / 30.0, 0.0, 5.5);
    for (int i = 0; i < 8; ++i) {
        const double slope = PolySlope(v);
        // Newton's step needs a rising curve; otherwise the last estimate stands.
        if (slope <= 0.0) break;
        const double step = (Poly(v) - degC) / slope;
        v -= step;
        if (std::fabs(step) < 1e-12) break;
    }
    return v * 1000.0;
}

double PhotoFlowMv(double slpm) {
    if (slpm <= kFlowLpm[0]) return kFlowMv[0];
    const int n = static_cast<int>(std::size(kFlowMv));
    for (int i = 1; i < n; ++i)
        if (slpm <= kFlowLpm[i])
            return kFlowMv[i - 1] + (slpm - kFlowLpm[i - 1]) * (kFlowMv[i] - kFlowMv[i - 1]) /
                                        (kFlowLpm[i] - kFlowLpm[i - 1]);
    // Flows above the table extend its last segment: 1.1 SLPM gives 5100 mV.
    return kFlowMv[n - 1] + (slpm - kFlowLpm[n - 1]) * (kFlowMv[n - 1] - kFlowMv[n - 2]) /
                                (kFlowLpm[n - 1] - kFlowLpm[n - 2]);
}

} // namespace plant
