// LinearScale: y = x * slope + offset, with a cached inverse slope.
#pragma once

namespace framework {

class LinearScale {
public:
    LinearScale() = default;
    LinearScale(float slope, float offset);

    // From two points; unchanged unless x1 != x2 and y1 != y2.
    bool SetFromPoints(float x1, float y1, float x2, float y2);
    // Unchanged when the slope is zero.
    bool Set(float slope, float offset);
    float Apply(float x) const { return x * slope_ + offset_; }
    float Invert(float y) const { return (y - offset_) * inverse_; }
    // Makes this scale apply after `inner`.
    void Compose(const LinearScale& inner);

    float Slope() const { return slope_; }
    float InverseSlope() const { return inverse_; }
    float Offset() const { return offset_; }

private:
    float slope_ = 1.0f;
    float inverse_ = 1.0f;
    float offset_ = 0.0f;
};

} // namespace framework
