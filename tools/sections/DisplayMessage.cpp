// DisplayMessage: the NamedObject part (ID = the message's key, name = its
// keyword), then the text, the alternate (second-language) text, the kind
// (u16, 1 = warning, 0 = test value) and whether it is initially active (u16).
#include "tools/sections/MemberClasses.h"

namespace resbuild {
namespace {

void Write(MemberWriter& m) {
    m.NamedPart(11634);
    m.String("text");
    m.String("alternate text");
    m.Bool16("kind");
    m.Bool16("initially active");
}

} // namespace

const MemberClass kDisplayMessageClass = {
    "DisplayMessage", 11634, Write, "ID \"NAME\" \"TEXT\" \"ALT_TEXT\" WARNING(0|1) ACTIVE(0|1)"};

} // namespace resbuild
