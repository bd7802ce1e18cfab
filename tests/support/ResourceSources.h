// Resource sections built from the sources in resources/, exactly as the
// resource builder writes them, for tests that load real definitions.
#pragma once

#include <cstdint>
#include <vector>

namespace testsupport {

// The stored section of resources/<fileName>; every builder diagnostic is
// reported as a test failure.
std::vector<uint8_t> BuiltSection(const char* fileName);

} // namespace testsupport
