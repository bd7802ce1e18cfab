#include "tools/resbuild/VolumeBuilder.h"

#include "framework/Crc16.h"

#include <cstring>

namespace resbuild {
namespace {

using G = VolumeGeometry;

// The two 16-byte headers take the first 32 bytes, so the directory starts at byte 32 and the map
// at (23 + 1) * 32 = 768. With 384 entries of 2 bytes the map ends at 1536, exactly 12 blocks of
// 128.
constexpr int kMapOffset = (G::kEntries + 1) * 32;
static_assert(kMapOffset + G::kBlocks * 2 <= G::kSystemBlocks * G::kBlockSize,
              "the block map must fit the system area");

void Put16(std::vector<uint8_t>& image, size_t at, uint16_t v) {
    image[at] = static_cast<uint8_t>(v);
    image[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(std::vector<uint8_t>& image, size_t at, uint32_t v) {
    Put16(image, at, static_cast<uint16_t>(v));
    Put16(image, at + 2, static_cast<uint16_t>(v >> 16));
}

// Rounds up: 0 bytes need 0 blocks, 128 need 1 and 129 need 2.
int BlocksFor(size_t bytes) {
    return static_cast<int>((bytes + G::kBlockSize - 1) / G::kBlockSize);
}

// Links blocks first..last in the block map, the last one ending the chain.
void LinkChain(std::vector<uint8_t>& image, int first, int last) {
    // 0 can end a chain because block 0 belongs to the system area and is never a link target.
    // Blocks 12 to 14 get the entries 13, 14 and 0.
    for (int b = first; b <= last; ++b)
        Put16(image, kMapOffset + 2 * static_cast<size_t>(b),
              static_cast<uint16_t>(b < last ? b + 1 : 0));
}

bool CheckSections(const std::vector<Section>& sections, std::string& error) {
    if (sections.size() > static_cast<size_t>(G::kEntries)) {
        error = "the volume has " + std::to_string(G::kEntries) + " directory entries, " +
                std::to_string(sections.size()) + " sections given";
        return false;
    }
    int blocks = 0;
    for (const Section& s : sections) {
        if (s.name.empty() || s.name.size() > static_cast<size_t>(G::kMaxName) ||
            s.name.find_first_of("*?") != std::string::npos ||
            s.name.find('\0') != std::string::npos) {
            error = "section name \"" + s.name + "\" cannot be a directory entry";
            return false;
        }
        blocks += BlocksFor(s.data.size());
    }
    const int available = G::kBlocks - G::kSystemBlocks;
    if (blocks > available) {
        error = "the sections need " + std::to_string(blocks) + " data blocks, the volume has " +
                std::to_string(available);
        return false;
    }
    return true;
}

// Writes the directory entry and the data of one section starting at `block`;
// returns the block after it.
int PlaceSection(std::vector<uint8_t>& image, int index, const Section& s, uint32_t timeStamp,
                 int block) {
    const size_t entry = static_cast<size_t>(index + 1) * 32;
    const int count = BlocksFor(s.data.size());
    const int first = count > 0 ? block : 0;
    const int last = count > 0 ? block + count - 1 : 0;
    std::memcpy(&image[entry], s.name.data(), s.name.size());
    Put16(image, entry + 16, G::kAttributes);
    Put32(image, entry + 18, timeStamp);
    Put32(image, entry + 22, static_cast<uint32_t>(s.data.size()));
    Put16(image, entry + 26, static_cast<uint16_t>(first));
    Put16(image, entry + 28, static_cast<uint16_t>(last));
    Put16(image, entry + 30, framework::Crc16::Of(s.data.data(), s.data.size()));
    if (count == 0) return block;
    std::memcpy(&image[static_cast<size_t>(block) * G::kBlockSize], s.data.data(), s.data.size());
    LinkChain(image, first, last);
    return block + count;
}

void WriteDeviceHeader(std::vector<uint8_t>& image) {
    Put16(image, 0, G::kDeviceMagic);
    Put16(image, 2, G::kBlockSize);
    Put16(image, 4, G::kBlocks);
    Put16(image, 6, G::kDeviceId);
    Put16(image, 14, framework::Crc16::Of(image.data(), 14));
}

void WriteFileSystemHeader(std::vector<uint8_t>& image, int firstFree) {
    const bool anyFree = firstFree < G::kBlocks;
    Put16(image, 16, G::kFileSystemMagic);
    Put16(image, 18, G::kBlockSize);
    Put16(image, 20, G::kBlocks);
    Put16(image, 22, G::kEntries);
    Put16(image, 24, static_cast<uint16_t>(anyFree ? firstFree : 0));
    Put16(image, 26, G::kOptions);
    Put16(image, 28, static_cast<uint16_t>(anyFree ? G::kBlocks - 1 : 0));
    if (anyFree) LinkChain(image, firstFree, G::kBlocks - 1);
    // The checksum covers bytes 16 to the end of the system area, itself as 0.
    Put16(image, 30, 0);
    const size_t systemEnd = static_cast<size_t>(G::kSystemBlocks) * G::kBlockSize;
    Put16(image, 30, framework::Crc16::Of(image.data() + 16, systemEnd - 16));
}

} // namespace

bool BuildVolume(const std::vector<Section>& sections, uint32_t timeStamp,
                 std::vector<uint8_t>& image, std::string& error) {
    if (!CheckSections(sections, error)) return false;
    image.assign(G::kImageSize, 0);
    int block = G::kSystemBlocks;
    for (size_t i = 0; i < sections.size(); ++i)
        block = PlaceSection(image, static_cast<int>(i), sections[i], timeStamp, block);
    WriteDeviceHeader(image);
    WriteFileSystemHeader(image, block);
    return true;
}

} // namespace resbuild
