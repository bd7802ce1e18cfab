// libFuzzer target: "CONFIG/N480 Gases-2", the stored gas list.
#include "GasFuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gastest::FuzzGasRecord(data, size);
    return 0;
}
