// MemberClass: one entry of the table of member classes that a resource
// source may use: the keyword that starts its lines, its class id and the
// serialiser that writes a member line in the class's stored form.
#pragma once

#include "tools/resbuild/MemberWriter.h"

#include <cstdint>
#include <string_view>

namespace resbuild {

struct MemberClass {
    const char* keyword; // first word of the member's source line (the class name)
    uint16_t classId;
    // Reads the line's fields through the writer, writing the stored form.
    void (*write)(MemberWriter& member);
    const char* usage; // the line's fields, for error messages and the README
};

// The member class whose keyword this is, or null.
const MemberClass* FindMemberClass(std::string_view keyword);

} // namespace resbuild
