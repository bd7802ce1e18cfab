// SectionBuilder: turns the text of one resource source into the stored form
// of its section: u16 list class id, u16 member count, then every member in
// its class's stored form.
//
// A source names its section with the directive @section "NAME" and may give
// the expected member count with @count N; both precede the members. Each
// other line is one member, starting with its class keyword.
#pragma once

#include "tools/resbuild/Diagnostics.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace resbuild {

struct Section {
    std::string name;
    int order = -1; // position in directory order
    int members = 0;
    std::vector<uint8_t> data; // the stored list
};

// Builds the section; every error is reported to `diag`. True when sound.
bool BuildSection(std::string_view text, Diagnostics& diag, Section& section);

} // namespace resbuild
