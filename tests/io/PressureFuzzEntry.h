// The body of the pressure-sensor record's fuzz target, shared by the
// libFuzzer program and the unit test that runs it over damaged records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace iotest {

// "CONFIG/N480 PSN-%04x": the bytes read into the four sensors in place;
// each reads a finite pressure or NaN, never an infinity, and what they hold
// stores and loads again to the same bytes.
void FuzzSensorRecord(const uint8_t* data, size_t size);
// A valid record as the instrument writes it.
std::vector<uint8_t> SampleSensorRecord();

} // namespace iotest
