// EGasDesc: the NamedObject part (ID = gas code), molar mass (f32), flow
// factor (f32) and the enable flag (u16).
#include "tools/sections/MemberClasses.h"

namespace resbuild {
namespace {

void Write(MemberWriter& m) {
    m.NamedPart(7027);
    m.F32("molar mass");
    m.F32("flow factor");
    m.Bool16("enabled");
}

} // namespace

const MemberClass kGasDescClass = {"EGasDesc", 7027, Write,
                                   "CODE \"NAME\" MOLAR_MASS FLOW_FACTOR ENABLED(0|1)"};

} // namespace resbuild
