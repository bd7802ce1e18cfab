// The bodies of the gas model's fuzz targets, shared by the libFuzzer
// programs and the unit tests that run them over damaged records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gastest {

// "CONFIG/N480 Gases-2": the bytes as a stored gas list, loaded with member
// creation; a list the model would take converts and lists without an
// infinity and stores and loads again to the same bytes.
void FuzzGasRecord(const uint8_t* data, size_t size);
// "CONFIG/N480 SRC-%04x": the bytes read into the five sources in place;
// their flows are never infinite and what they hold stores and loads again
// to the same bytes.
void FuzzSourceRecord(const uint8_t* data, size_t size);

// Lets the gas lists of the fuzz world go (before the object framework).
void ShutdownFuzzWorld();

// Valid records of both kinds, as the instrument writes them.
std::vector<uint8_t> SampleGasRecord();
std::vector<uint8_t> SampleSourceRecord();

} // namespace gastest
