// libFuzzer target: "CONFIG/N480 ADC-%04x" and "CONFIG/N480 DAC-%04x", the
// stored analog configuration.
#include "AnalogFuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    iotest::FuzzAnalogRecords(data, size);
    return 0;
}
