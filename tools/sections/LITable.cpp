// LITable: the NamedObject part; the six axis names (x name, unit, label, y
// name, unit, label), each a NamedObject; the bidirectional flag (u16); x
// minimum, maximum, default (f32) and precision (u16); the same for y; the
// point count (u16) and the points as (x, y) pairs of f32. Every field after
// the y precision is a point coordinate.
#include "tools/sections/MemberClasses.h"

namespace resbuild {
namespace {

constexpr uint16_t kNamedObject = 4757;

void Axis(MemberWriter& m, const char* name, const char* unit, const char* label) {
    m.NameOnly(kNamedObject, name);
    m.NameOnly(kNamedObject, unit);
    m.NameOnly(kNamedObject, label);
}

void Range(MemberWriter& m, const char* min, const char* max, const char* def, const char* prec) {
    m.F32(min);
    m.F32(max);
    m.F32(def);
    m.U16(prec);
}

void Write(MemberWriter& m) {
    m.NamedPart(62824);
    Axis(m, "x name", "x unit", "x label");
    Axis(m, "y name", "y unit", "y label");
    m.Bool16("bidirectional");
    Range(m, "x min", "x max", "x default", "x precision");
    Range(m, "y min", "y max", "y default", "y precision");
    const int coordinates = m.Remaining();
    if (coordinates % 2 != 0) m.Fail("points: an x without its y");
    if (coordinates / 2 > 0xFFFF) m.Fail("more than 65535 points");
    m.WriteU16(static_cast<uint16_t>(coordinates / 2));
    while (!m.Failed() && m.Remaining() > 0)
        m.F32("point");
}

} // namespace

const MemberClass kLITableClass = {
    "LITable", 62824, Write,
    "ID \"NAME\" \"XNAME\" \"XUNIT\" \"XLABEL\" \"YNAME\" \"YUNIT\" \"YLABEL\" BIDIRECTIONAL(0|1) "
    "XMIN XMAX XDEFAULT XPRECISION YMIN YMAX YDEFAULT YPRECISION X0 Y0 X1 Y1 ..."};

} // namespace resbuild
