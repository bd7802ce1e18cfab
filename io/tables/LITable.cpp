/*
 * Converts between x and y along straight segments joining a list of points. Validate checks that
 * the points run in one direction and works out a slope and offset for each segment; the
 * conversions use these only while kValid is set. Changing a single value or the direction mode
 * clears that flag, so Validate must run again before conversions give more than the default
 * value. SetPoints, and a read that succeeds, validate by themselves. A lookup finds its segment
 * by binary search and then applies or inverts the line.
 */
#include "io/tables/LITable.h"

#include "framework/Archive.h"
#include "framework/Format.h"
#include "framework/SafeDivide.h"
#include "framework/TextOutput.h"

#include <cmath>

namespace io {

LITable::LITable() {
    SetClassId(kClassId);
}

LITable::LITable(const char* name, uint16_t id, bool bidirectional)
    : framework::NamedObject(name, id) {
    SetClassId(kClassId);
    SetBidirectional(bidirectional);
}

void LITable::SetBidirectional(bool on) {
    flags_ = on ? (flags_ | kBidirectional) : (flags_ & ~kBidirectional);
    // The y rules of Validate depend on the mode, so an earlier result no longer counts.
    flags_ &= ~kValid;
}

void LITable::SetXLimits(float min, float max, float defaultValue) {
    xMin_ = min;
    xMax_ = max;
    xDefault_ = defaultValue;
}

void LITable::SetYLimits(float min, float max, float defaultValue) {
    yMin_ = min;
    yMax_ = max;
    yDefault_ = defaultValue;
}

void LITable::SerializeAxis(framework::Archive& archive, Axis& axis) {
    axis.name.Serialize(archive);
    axis.unit.Serialize(archive);
    axis.label.Serialize(archive);
}

void LITable::Serialize(framework::Archive& archive) {
    framework::NamedObject::Serialize(archive);
    SerializeAxis(archive, xAxis_);
    SerializeAxis(archive, yAxis_);
    if (archive.IsStoring()) {
        // Just the mode bit is written, since the direction and validity bits are worked out again
        // from the points after reading. The order of the fields here must match the reading half
        // below.
        archive.WriteU16(static_cast<uint16_t>(flags_ & kBidirectional));
        archive.WriteFloat(xMin_);
        archive.WriteFloat(xMax_);
        archive.WriteFloat(xDefault_);
        archive.WriteU16(static_cast<uint16_t>(xPrecision_));
        archive.WriteFloat(yMin_);
        archive.WriteFloat(yMax_);
        archive.WriteFloat(yDefault_);
        archive.WriteU16(static_cast<uint16_t>(yPrecision_));
        archive.WriteU16(static_cast<uint16_t>(points_.size()));
        for (const Point& p : points_) {
            archive.WriteFloat(p.x);
            archive.WriteFloat(p.y);
        }
        return;
    }
    const uint32_t stored = archive.ReadU16();
    xMin_ = archive.ReadFloat();
    xMax_ = archive.ReadFloat();
    xDefault_ = archive.ReadFloat();
    xPrecision_ = archive.ReadU16();
    yMin_ = archive.ReadFloat();
    yMax_ = archive.ReadFloat();
    yDefault_ = archive.ReadFloat();
    yPrecision_ = archive.ReadU16();
    flags_ = (flags_ & ~kBidirectional) | (stored & kBidirectional);
    const int count = archive.ReadU16();
    // Gathered aside, so that points_ is replaced only after all the pairs have been read.
    std::vector<float> pairs;
    pairs.reserve(static_cast<size_t>(count) * 2);
    for (int i = 0; i < count * 2 && !archive.HasError(); ++i)
        pairs.push_back(archive.ReadFloat());
    if (archive.HasError()) return;
    if (count > 1)
        SetPoints(count, pairs.data());
    else
        Validate(); // the points stay; the stored direction may differ
}

void LITable::SetPoints(int n, const float* pairs) {
    // Fewer than two points form no segment; the points already held are kept.
    if (pairs == nullptr || n <= 1) return;
    points_.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        points_[static_cast<size_t>(i)].x = pairs[2 * i];
        points_[static_cast<size_t>(i)].y = pairs[2 * i + 1];
    }
    Validate();
}

// Takes the direction from the first two points and requires every later segment to follow it. For
// (0,0), (10,20), (20,30) the first segment gets slope 20/10 = 2 and offset 0, the second slope
// 10/10 = 1 and offset 20 - 10*1 = 10.
bool LITable::Validate() {
    flags_ &= ~(kValid | kXAscending | kYAscending);
    const int n = Count();
    if (n < 2) return false;
    const bool bidirectional = IsBidirectional();
    const bool xUp = points_[1].x > points_[0].x;
    // For a one-way table y may rise and fall freely, so kYAscending stays clear whatever y does.
    const bool yUp = bidirectional && points_[1].y > points_[0].y;
    if (xUp) flags_ |= kXAscending;
    if (yUp) flags_ |= kYAscending;
    for (int i = 0; i + 1 < n; ++i) {
        Point& p = points_[static_cast<size_t>(i)];
        const Point& q = points_[static_cast<size_t>(i + 1)];
        const float dx = q.x - p.x;
        const float dy = q.y - p.y;
        // A flat segment cannot be inverted, whichever way y runs; points
        // whose slope or offset overflow (or are not numbers) are no
        // segment either.
        const bool flat = bidirectional && dy == 0.0f;
        const float slope = dy / dx;
        const float offset = p.y - p.x * slope;
        if (dx == 0.0f || (dx > 0.0f) != xUp || (bidirectional && (dy > 0.0f) != yUp) || flat ||
            !std::isfinite(slope) || !std::isfinite(offset)) {
            // Index of the point that starts the first bad segment. Segments before it already
            // have new slopes, but with kValid clear the conversions do not use them.
            errorIndex_ = i;
            return false;
        }
        p.slope = slope;
        p.offset = offset;
    }
    // No segment starts at the last point, so values left from an earlier, longer table must not
    // remain.
    points_.back().slope = 0.0f;
    points_.back().offset = 0.0f;
    errorIndex_ = 0;
    flags_ |= kValid;
    return true;
}

// Binary search that needs the points in the order recorded by Validate. The result runs from -1,
// ahead of the first point, to Count() - 1, at or beyond the last. In the table 0, 10, 20 a search
// for 15 tries index 1 (lo = 1), then index 2 (hi = 2), and returns 1.
int LITable::SegmentOf(float v, bool useY) const {
    const bool ascending = (flags_ & (useY ? kYAscending : kXAscending)) != 0;
    // lo and hi start just outside the array and are never used as indexes themselves; mid lies
    // strictly between them, so it is always a real point.
    int lo = -1;
    int hi = Count();
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        const Point& p = points_[static_cast<size_t>(mid)];
        // Comparing with the direction flag lets one loop serve both orders. A value equal to a
        // point falls in the segment before it when ascending and in the one after it when
        // descending; both lines pass through that point.
        if ((v > (useY ? p.y : p.x)) == ascending)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

float LITable::YOfX(float x) const {
    if (!IsValid()) return yDefault_;
    const int lo = SegmentOf(x, false);
    if (lo < 0) return points_.front().y;
    // Must be caught before the line is applied: the last point has slope and offset 0 and would
    // give 0 instead of its y.
    if (lo >= Count() - 1) return points_.back().y;
    const Point& p = points_[static_cast<size_t>(lo)];
    // With the points (0,0), (10,20), (20,30), x = 15 lies in the second segment and gives 15*1 +
    // 10 = 25. An infinite result is returned as NAN.
    const float y = framework::SafeMultiply(x, p.slope) + p.offset;
    return std::isinf(y) ? NAN : y;
}

float LITable::XOfY(float y) const {
    if (!IsValid() || !IsBidirectional()) return xDefault_;
    const int lo = SegmentOf(y, true);
    if (lo < 0) return points_.front().x;
    if (lo >= Count() - 1) return points_.back().x;
    const Point& p = points_[static_cast<size_t>(lo)];
    // Solves y = x*slope + offset for x: y = 25 in the same example gives (25 - 10) / 1 = 15.
    // Validate has refused flat segments for bidirectional tables.
    return framework::SafeDivide(y - p.offset, p.slope);
}

float LITable::XAt(int index) const {
    return index >= 0 && index < Count() ? points_[static_cast<size_t>(index)].x : xDefault_;
}

float LITable::YAt(int index) const {
    return index >= 0 && index < Count() ? points_[static_cast<size_t>(index)].y : yDefault_;
}

void LITable::SetX(int index, float value) {
    if (index < 0 || index >= Count()) return;
    points_[static_cast<size_t>(index)].x = value;
    // The slopes on both sides of the point are now out of date. Several values can be set in a
    // row and validated once at the end.
    flags_ &= ~kValid;
}

void LITable::SetY(int index, float value) {
    if (index < 0 || index >= Count()) return;
    points_[static_cast<size_t>(index)].y = value;
    flags_ &= ~kValid;
}

void LITable::CopyFrom(const LITable& other) {
    if (&other == this) return;
    framework::NamedObject::operator=(other);
    xAxis_ = other.xAxis_;
    yAxis_ = other.yAxis_;
    // The flags go over together with the points and their slopes, so a valid source gives a valid
    // copy without another Validate.
    flags_ = other.flags_;
    points_ = other.points_;
    SetXLimits(other.xMin_, other.xMax_, other.xDefault_);
    SetYLimits(other.yMin_, other.yMax_, other.yDefault_);
    xPrecision_ = other.xPrecision_;
    yPrecision_ = other.yPrecision_;
    errorIndex_ = other.errorIndex_;
}

namespace {

// Column width of a value printed with `precision` decimals.
int ColumnWidth(int precision) {
    // Leaves six places for the sign and whole part: precision 2 gives 2 + 6 + 1 = 9, and
    // precision 0 gives 6, as no decimal point is printed.
    return precision + 6 + (precision > 0 ? 1 : 0);
}

} // namespace

void LITable::Print(framework::TextOutput& channel, uint32_t flags) const {
    if (points_.empty()) {
        channel.WriteText(framework::EString("Table is empty\r\n"));
        return;
    }
    if ((flags & kCompact) == 0) {
        PrintFull(channel);
        return;
    }
    channel.WriteText(framework::FormatString("%d\r\n", Count()));
    for (const Point& p : points_)
        channel.WriteText(
            framework::FormatString("%0.*f %0.*f\r\n", xPrecision_, p.x, yPrecision_, p.y));
}

void LITable::PrintFull(framework::TextOutput& channel) const {
    channel.WriteText(
        framework::FormatString("%S, %d points:\r\nTable valid: %b\r\nBidirectional: %b\r\n"
                                "X-Values in ascending order: %b\r\n"
                                "Y-Values in ascending order: %b\r\n",
                                PrimaryName(), Count(), IsValid(), IsBidirectional(),
                                (flags_ & kXAscending) != 0, (flags_ & kYAscending) != 0));
    const int wx = ColumnWidth(xPrecision_);
    const int wy = ColumnWidth(yPrecision_);
    channel.WriteText(framework::FormatString("%-6s  %*s  %*s  %*s  %*s\r\n", "Index", wx,
                                              "X-Value", wy, "Y-Value", wy, "Slope", wy, "Offset"));
    // Builds the row format once for all rows. The doubled percent signs come out single, so width
    // 9 and precision 2 turn each value column into "%9.2f".
    const framework::EString line =
        framework::FormatString("[%%4d]  %%%d.%df  %%%d.%df  %%%d.%df  %%%d.%df\r\n", wx,
                                xPrecision_, wy, yPrecision_, wy, yPrecision_, wy, yPrecision_);
    for (int i = 0; i < Count(); ++i) {
        const Point& p = points_[static_cast<size_t>(i)];
        channel.WriteText(framework::FormatString(line.c_str(), i, p.x, p.y, p.slope, p.offset));
    }
}

} // namespace io
