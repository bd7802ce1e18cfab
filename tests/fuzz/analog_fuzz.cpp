// libFuzzer target: "CONFIG/N480 ADC-%04x" and "CONFIG/N480 DAC-%04x", the
// stored analog configuration, and "CONFIG/N480 FctCfg-1", the factory
// marker.
#include "AnalogFuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    iotest::FuzzAnalogRecords(data, size);
    iotest::FuzzFactoryMarker(data, size);
    return 0;
}
