// libFuzzer target: arbitrary received bytes through a remote port's command
// loop and the tokenizer.
#include "tests/remote/RemoteFuzzEntry.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    remotetest::FuzzProtocolInput(data, size);
    return 0;
}
