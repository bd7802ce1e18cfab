#include "control/PIDLoop.h"

#include <cmath>

namespace control {

PIDLoop::PIDLoop(float sp, float mn, float mx, float p, float i, float d, uint32_t opts)
    : setPoint(sp), outMin(mn), outMax(mx), kp(p), ki(i), kd(d), span(mx - mn), base(mn),
      options(opts) {}

float PIDLoop::Compute(float x) {
    // An unreadable input must not enter the integral or the last error,
    // where it would stay; the output falls to its minimum.
    if (std::isnan(x)) return output = base;
    const float e = setPoint - x;
    const bool p = options & kProportional;
    float u = p ? kp * e : 0.0f;
    if (options & kIntegral) {
        if (p && (options & kAntiWindup)) {
            if (std::fabs(u) < 1.0f) {
                integral += e;
                u += integral * ki;
            } else {
                integral = 0.0f;
            }
        } else {
            integral += e;
            u += integral * ki;
        }
    }
    if (options & kDerivative) {
        if (hasLastError)
            u += (e - lastError) * kd;
        else
            hasLastError = true;
        lastError = e;
    }
    if (!(options & kNoClamp)) {
        if (u < 0.0f) u = 0.0f;
        if (u > 1.0f) u = 1.0f;
    }
    return output = u * span + base;
}

} // namespace control
