// The body of the fuzz target of the record "CONFIG/N480 CHST-%04x" (the
// front panel's remembered actions), shared by a unit test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace chstfuzz {

// Reads the bytes in place as the record's list image, on a plant that
// knows a few gases and units: a refused image leaves the defaults; an
// accepted one holds only plausible actions and stores and loads again to
// the same bytes.
void FuzzRememberedRecord(const uint8_t* data, size_t size);
// A valid image with values other than the defaults.
std::vector<uint8_t> SampleRememberedRecord();

} // namespace chstfuzz
