// Division for measurement arithmetic: a zero divisor or a quotient that
// overflows gives NaN (the missing value), never an infinity.
#pragma once

#include <cmath>

namespace framework {

inline float SafeDivide(float numerator, float denominator) {
    if (denominator == 0.0f) return NAN;
    const float q = numerator / denominator;
    return std::isinf(q) ? NAN : q;
}

// A product that overflows gives NaN as well.
inline float SafeMultiply(float a, float b) {
    const float p = a * b;
    return std::isinf(p) ? NAN : p;
}

} // namespace framework
