// StringVariable definition: the NamedObject part, the level (u16) and the
// value (stored string).
#include "tools/sections/MemberClasses.h"

namespace resbuild {
namespace {

void Write(MemberWriter& m) {
    m.NamedPart(25422);
    m.U16("level");
    m.String("value");
}

} // namespace

const MemberClass kStringVariableClass = {"StringVariable", 25422, Write,
                                          "ID \"NAME\" LEVEL \"VALUE\""};

} // namespace resbuild
