// Single-precision helpers that never let an infinity through: a quotient
// by zero and an overflow give NaN, the mark of a missing value.
#pragma once

#include <cmath>

namespace fmath {

inline float FiniteOrNaN(float v) {
    return std::isfinite(v) ? v : NAN;
}

// n / d, or NaN when d is zero or the quotient is not finite.
inline float SafeDivide(float n, float d) {
    return d == 0.0f ? NAN : FiniteOrNaN(n / d);
}

} // namespace fmath
