// libFuzzer target: "CONFIG/N480 ADC-%04x" and "CONFIG/N480 DAC-%04x", the
// stored analog configuration; "CONFIG/N480 CHST-%04x", the front panel's
// remembered actions; and "CONFIG/N480 FctCfg-1", the factory marker.
#include "AnalogFuzzEntry.h"
#include "RememberedFuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    iotest::FuzzAnalogRecords(data, size);
    chstfuzz::FuzzRememberedRecord(data, size);
    iotest::FuzzFactoryMarker(data, size);
    return 0;
}
