// VolumeBuilder: lays out the resource sections as the read-only "RESOURCE"
// volume: device header, file-system header, directory, block map, data
// blocks and checksums.
#pragma once

#include "tools/resbuild/SectionBuilder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace resbuild {

struct VolumeGeometry {
    static constexpr uint16_t kDeviceMagic = 0xEB84;
    static constexpr uint16_t kFileSystemMagic = 39154;
    static constexpr uint16_t kDeviceId = 49856;
    static constexpr int kBlockSize = 128;
    static constexpr int kBlocks = 384;
    static constexpr int kEntries = 23;
    static constexpr uint16_t kOptions = 1;       // read-only, one copy
    static constexpr uint16_t kAttributes = 0x43; // in use, read-only, checksummed
    static constexpr int kMaxName = 15;
    // Blocks 0 to kSystemBlocks - 1 hold the headers, directory and block map.
    static constexpr int kSystemBlocks =
        (kEntries * 32 + kBlockSize + kBlocks * 2 + 31) / kBlockSize;
    static constexpr int kImageSize = kBlockSize * kBlocks;
};

// Builds the image from the sections in the given (directory) order, each
// stamped with `timeStamp`. False with `error` set when the sections do not
// fit the directory or the data blocks, or a name cannot be stored.
bool BuildVolume(const std::vector<Section>& sections, uint32_t timeStamp,
                 std::vector<uint8_t>& image, std::string& error);

} // namespace resbuild
