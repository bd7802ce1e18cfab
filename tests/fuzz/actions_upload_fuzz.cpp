// libFuzzer target: a sequence upload (the bytes as script lines).
#include "tests/actions/ActionsFuzzEntry.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    actionsfuzz::FuzzUpload(data, size);
    return 0;
}
