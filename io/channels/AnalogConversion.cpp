/*
 * Converts a reading by interpolating in a table of points or by evaluating a polynomial. The
 * table is checked once in its constructor, and Convert relies on that result. Computed results
 * pass through FiniteOrNaN, so an overflow comes out as NaN.
 */
#include "io/channels/AnalogConversion.h"

#include <cmath>
#include <limits>

namespace io {

namespace {

float FiniteOrNaN(float v) {
    return std::isfinite(v) ? v : std::numeric_limits<float>::quiet_NaN();
}

} // namespace

TableConversion::TableConversion(std::vector<Point> points, float defaultValue)
    : points_(std::move(points)), default_(defaultValue) {
    if (points_.size() < 2) return;
    ascending_ = points_[1].first > points_[0].first;
    for (size_t i = 0; i + 1 < points_.size(); ++i) {
        const float dx = points_[i + 1].first - points_[i].first;
        // The first two points fix the direction: x values of 0, 2, 1 turn back at the third point
        // and leave valid_ false.
        if (!(dx != 0.0f) || (dx > 0.0f) != ascending_) return;
        if (!std::isfinite(points_[i].second) || !std::isfinite(points_[i + 1].second)) return;
    }
    valid_ = true;
}

float TableConversion::Convert(float x) const {
    if (std::isnan(x)) return x;
    if (!valid_) return default_;
    const auto before = [&](float a, float b) { return ascending_ ? a <= b : a >= b; };
    if (before(x, points_.front().first)) return points_.front().second;
    if (before(points_.back().first, x)) return points_.back().second;
    for (size_t i = 0; i + 1 < points_.size(); ++i) {
        const Point& a = points_[i];
        const Point& b = points_[i + 1];
        // For points (0, 0), (10, 100), (20, 150) an x of 15 passes the first segment and takes
        // the second: slope 5, result 100 + 5 * 5 = 125.
        if (before(x, b.first)) {
            const float slope = (b.second - a.second) / (b.first - a.first);
            return FiniteOrNaN(a.second + (x - a.first) * slope);
        }
    }
    return points_.back().second;
}

PolynomialConversion::PolynomialConversion(std::vector<float> coefficients)
    : coefficients_(std::move(coefficients)) {}

float PolynomialConversion::Convert(float x) const {
    if (std::isnan(x)) return x;
    // Works from the highest coefficient down: 1, 2, 3 at x = 2 gives 3, then 8, then 17.
    float v = 0.0f;
    for (auto it = coefficients_.rbegin(); it != coefficients_.rend(); ++it)
        v = v * x + *it;
    return FiniteOrNaN(v);
}

} // namespace io
