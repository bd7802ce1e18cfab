/*
 * Runs the resource builder's own code on a source file inside the test process, so no built image
 * is needed.
 */
#include "tests/support/ResourceSources.h"

#include "tools/resbuild/Diagnostics.h"
#include "tools/resbuild/SectionBuilder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

std::vector<uint8_t> BuiltSection(const char* fileName) {
    std::ifstream in(std::string(N480_RESOURCE_DIR) + "/" + fileName);
    EXPECT_TRUE(in.good()) << fileName;
    std::stringstream source;
    source << in.rdbuf();
    resbuild::Diagnostics diag(fileName);
    resbuild::Section section;
    const bool ok = resbuild::BuildSection(source.str(), diag, section);
    // Reported even if the build succeeds, so a mere warning fails the test too.
    for (const std::string& m : diag.Messages())
        ADD_FAILURE() << m;
    EXPECT_TRUE(ok) << fileName;
    return section.data;
}

} // namespace testsupport
