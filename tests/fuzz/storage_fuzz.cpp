// libFuzzer target: mounts arbitrary storage images and reads every file.
#include "tests/storage/StorageFuzzEntry.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    storagetest::FuzzMountAndRead(data, size);
    return 0;
}
