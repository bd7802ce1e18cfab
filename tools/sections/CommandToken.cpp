// ECommandToken: the NamedObject part only; the ID is the token code and the
// name the token text.
#include "tools/sections/MemberClasses.h"

namespace resbuild {
namespace {

void Write(MemberWriter& m) {
    m.NamedPart(23990);
}

} // namespace

const MemberClass kCommandTokenClass = {"ECommandToken", 23990, Write, "CODE \"TEXT\""};

} // namespace resbuild
