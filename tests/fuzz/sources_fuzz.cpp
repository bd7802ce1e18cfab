// libFuzzer target: "CONFIG/N480 SRC-%04x", the stored gas sources.
#include "GasFuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gastest::FuzzSourceRecord(data, size);
    return 0;
}
