// Polynomial: the NamedObject part, the coefficient count (u16) and the
// coefficients c0 first (f32 each). Every field after the name is a
// coefficient.
#include "tools/sections/MemberClasses.h"

namespace resbuild {
namespace {

void Write(MemberWriter& m) {
    m.NamedPart(9539);
    const int count = m.Remaining();
    if (count > 0xFFFF) m.Fail("more than 65535 coefficients");
    m.WriteU16(static_cast<uint16_t>(count));
    while (!m.Failed() && m.Remaining() > 0)
        m.F32("coefficient");
}

} // namespace

const MemberClass kPolynomialClass = {"Polynomial", 9539, Write, "ID \"NAME\" C0 C1 ..."};

} // namespace resbuild
