// libFuzzer target: the arguments of a C command and of a step line.
#include "tests/actions/ActionsFuzzEntry.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    actionsfuzz::FuzzCommand(data, size);
    return 0;
}
