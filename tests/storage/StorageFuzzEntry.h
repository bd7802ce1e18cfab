// The storage fuzz entry: mounts an arbitrary image and reads every file
// on it (and writes some), shared by the libFuzzer target and the tests.
#pragma once

#include <cstddef>
#include <cstdint>

namespace storagetest {

// Byte 0 chooses what to do with the rest, the image:
//   bit 0: a searching read-only device (resource) instead of a two-copy one
//   bit 1: give the image a valid device header of the device's ID
//   bit 2: give both copies valid system-area checksums
//   bit 3: also write, update and delete files, then mount again
// Returns the mount status.
int FuzzMountAndRead(const uint8_t* data, size_t size);

} // namespace storagetest
