// libFuzzer target: the sequence record "CONFIG/N480 SEQ-%04x".
#include "tests/actions/ActionsFuzzEntry.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    actionsfuzz::FuzzRecord(data, size);
    return 0;
}
