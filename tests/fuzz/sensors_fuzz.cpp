// libFuzzer target: "CONFIG/N480 PSN-%04x", the stored pressure sensors.
#include "PressureFuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    iotest::FuzzSensorRecord(data, size);
    return 0;
}
