// libFuzzer target: "CONFIG/N480 ADC-%04x" and "CONFIG/N480 DAC-%04x", the
// stored analog configuration; and "CONFIG/N480 CHST-%04x", the front
// panel's remembered actions.
#include "AnalogFuzzEntry.h"
#include "RememberedFuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    iotest::FuzzAnalogRecords(data, size);
    chstfuzz::FuzzRememberedRecord(data, size);
    return 0;
}
