// ETextString: the NamedObject part only; the name is the text, the
// alternate name its second-language form.
#include "tools/sections/MemberClasses.h"

namespace resbuild {
namespace {

void Write(MemberWriter& m) {
    m.NamedPart(46168);
}

} // namespace

const MemberClass kTextStringClass = {"ETextString", 46168, Write, "ID \"TEXT\""};

} // namespace resbuild
