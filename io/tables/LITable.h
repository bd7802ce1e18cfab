// LITable: a named piece-wise linear table of (x, y) points with per-segment
// slope and offset; it converts y of x, and x of y when bidirectional.
#pragma once

#include "framework/NamedObject.h"

#include <vector>

namespace io {

class LITable : public framework::NamedObject {
public:
    static constexpr uint16_t kClassId = 62824;
    // Flag bits. Only kBidirectional is stored; the others are computed.
    static constexpr uint32_t kBidirectional = 0x1;
    static constexpr uint32_t kXAscending = 0x2;
    static constexpr uint32_t kYAscending = 0x4;
    static constexpr uint32_t kValid = 0x8;
    // Print flag: the count and the bare points.
    static constexpr uint32_t kCompact = 0x8000;

    struct Point {
        float x = 0.0f;
        float y = 0.0f;
        float slope = 0.0f;  // of the segment that starts here; 0 for the last point
        float offset = 0.0f; // likewise
    };

    // One axis: name, unit text and label format ("%d" = point index).
    struct Axis {
        framework::NamedObject name;
        framework::NamedObject unit;
        framework::NamedObject label;
    };

    LITable();
    LITable(const char* name, uint16_t id, bool bidirectional);

    void Serialize(framework::Archive& archive) override;
    void Print(framework::TextOutput& channel, uint32_t flags) const override;

    // Ignored for n <= 1 or no pairs (x0, y0, x1, y1, ...); else copies
    // the points and validates them.
    void SetPoints(int n, const float* pairs);
    bool Validate();
    float YOfX(float x) const; // yDefault when invalid; end values outside the points
    float XOfY(float y) const; // xDefault unless valid and bidirectional

    float XAt(int index) const;
    float YAt(int index) const;
    // Stores the value and clears kValid (a new validation is needed).
    void SetX(int index, float value);
    void SetY(int index, float value);
    void CopyFrom(const LITable& other);

    int Count() const { return static_cast<int>(points_.size()); }
    const Point& PointAt(int index) const { return points_[static_cast<size_t>(index)]; }
    uint32_t Flags() const { return flags_; }
    bool IsValid() const { return (flags_ & kValid) != 0; }
    bool IsBidirectional() const { return (flags_ & kBidirectional) != 0; }
    void SetBidirectional(bool on);
    int ErrorIndex() const { return errorIndex_; }
    int XPrecision() const { return xPrecision_; }
    int YPrecision() const { return yPrecision_; }
    void SetXPrecision(int p) { xPrecision_ = p; }
    void SetYPrecision(int p) { yPrecision_ = p; }
    void SetXLimits(float min, float max, float defaultValue);
    void SetYLimits(float min, float max, float defaultValue);
    float XMin() const { return xMin_; }
    float XMax() const { return xMax_; }
    float XDefault() const { return xDefault_; }
    float YMin() const { return yMin_; }
    float YMax() const { return yMax_; }
    float YDefault() const { return yDefault_; }
    Axis& XAxis() { return xAxis_; }
    Axis& YAxis() { return yAxis_; }
    const Axis& XAxis() const { return xAxis_; }
    const Axis& YAxis() const { return yAxis_; }

private:
    // Index of the last point before v (-1 before the first, Count() past the last).
    int SegmentOf(float v, bool useY) const;
    void PrintFull(framework::TextOutput& channel) const;
    void SerializeAxis(framework::Archive& archive, Axis& axis);

    Axis xAxis_;
    Axis yAxis_;
    uint32_t flags_ = 0;
    std::vector<Point> points_;
    float xMin_ = 0.0f;
    float xMax_ = 9999.99f;
    float xDefault_ = 0.0f;
    int xPrecision_ = 2;
    float yMin_ = 0.0f;
    float yMax_ = 9999.99f;
    float yDefault_ = 0.0f;
    int yPrecision_ = 2;
    int errorIndex_ = 0;
};

} // namespace io
