#include "framework/LinearScale.h"

namespace framework {

LinearScale::LinearScale(float slope, float offset) {
    Set(slope, offset);
}

bool LinearScale::SetFromPoints(float x1, float y1, float x2, float y2) {
    if (x1 == x2 || y1 == y2) return false;
    slope_ = (y2 - y1) / (x2 - x1);
    inverse_ = 1.0f / slope_;
    offset_ = y1 - slope_ * x1;
    return true;
}

bool LinearScale::Set(float slope, float offset) {
    if (slope == 0.0f) return false;
    slope_ = slope;
    inverse_ = 1.0f / slope;
    offset_ = offset;
    return true;
}

void LinearScale::Compose(const LinearScale& inner) {
    // The offset goes first because it needs the old outer slope: 2x+1 applied after 3x+4 gives
    // offset 4*2+1 = 9, then slope 6.
    offset_ = inner.offset_ * slope_ + offset_;
    slope_ = inner.slope_ * slope_;
    inverse_ = slope_ != 0.0f ? 1.0f / slope_ : 0.0f;
}

} // namespace framework
