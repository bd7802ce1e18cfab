// EUnitDesc: the NamedObject part (ID = unit code), then the default number
// of decimals (u16).
#include "tools/sections/MemberClasses.h"

namespace resbuild {
namespace {

void Write(MemberWriter& m) {
    m.NamedPart(16805);
    m.U16("decimals");
}

} // namespace

const MemberClass kUnitDescClass = {"EUnitDesc", 16805, Write, "CODE \"NAME\" DECIMALS"};

} // namespace resbuild
