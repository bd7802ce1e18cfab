// ImageReader: a small reader of resource volume images for the tests,
// independent of the builder: headers, directory entries and block chains.
#pragma once

#include "tests/tools/ByteBuilder.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The whole image is held in memory and its fields are read from byte offsets when asked for. A
// 32-byte header comes first, then 32-byte directory entries, then a table with one 16-bit link
// for each block. An entry gives the first block and the size; Chain follows the links from there,
// and Data joins those blocks and cuts the result to the size. The accessors check no ranges, so a
// caller must know that the image is large enough.
struct DirEntry {
    std::string name;
    uint16_t attributes = 0;
    uint32_t time = 0;
    uint32_t size = 0;
    uint16_t first = 0;
    uint16_t last = 0;
    uint16_t crc = 0;
};

struct ImageReader {
    std::vector<uint8_t> bytes;

    uint16_t U16(size_t at) const {
        return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
    }
    uint32_t U32(size_t at) const { return U16(at) | (static_cast<uint32_t>(U16(at + 2)) << 16); }

    uint16_t BlockSize() const { return U16(18); }
    uint16_t Blocks() const { return U16(20); }
    uint16_t Entries() const { return U16(22); }
    uint16_t FirstFree() const { return U16(24); }
    uint16_t LastFree() const { return U16(28); }
    // System blocks as the mounting code computes them.
    int SystemBlocks() const {
        // This rounds header, entries and links up to whole blocks. With 7 entries, 96 blocks and
        // 512-byte blocks they take 448 bytes, and 959 / 512 gives 1.
        return (Entries() * 32 + BlockSize() + Blocks() * 2 + 31) / BlockSize();
    }
    uint16_t Next(int block) const {
        // The links start behind the header and entries: with 7 entries, the link of block 3 is at
        // 256 + 6 = 262.
        return U16((Entries() + 1u) * 32 + 2u * static_cast<size_t>(block));
    }

    DirEntry Entry(int i) const {
        const size_t at = (static_cast<size_t>(i) + 1) * 32;
        DirEntry e;
        // A name that fills all 16 bytes has no terminating zero.
        for (size_t k = 0; k < 16 && bytes[at + k] != 0; ++k)
            e.name += static_cast<char>(bytes[at + k]);
        e.attributes = U16(at + 16);
        e.time = U32(at + 18);
        e.size = U32(at + 22);
        e.first = U16(at + 26);
        e.last = U16(at + 28);
        e.crc = U16(at + 30);
        return e;
    }

    // The blocks of the chain from `first`, stopping after `limit` links.
    std::vector<int> Chain(int first, int limit = 1000) const {
        std::vector<int> blocks;
        // Link 0 ends a chain; the limit ends one that loops back on itself.
        for (int b = first; b != 0 && limit-- > 0; b = Next(b))
            blocks.push_back(b);
        return blocks;
    }

    std::vector<uint8_t> Data(const DirEntry& e) const {
        std::vector<uint8_t> data;
        for (int b : Chain(e.first)) {
            const size_t at = static_cast<size_t>(b) * BlockSize();
            data.insert(data.end(), bytes.begin() + static_cast<long>(at),
                        bytes.begin() + static_cast<long>(at + BlockSize()));
        }
        // Cuts the unused tail of the last block. A chain shorter than the size is returned as it
        // is, without padding.
        data.resize(e.size < data.size() ? e.size : data.size());
        return data;
    }

    uint16_t SystemChecksum() const {
        // The copy starts at image offset 16, so its bytes 14 and 15 are the image's 30 and 31,
        // and clearing them leaves the image unchanged.
        std::vector<uint8_t> area(bytes.begin() + 16,
                                  bytes.begin() + static_cast<long>(SystemBlocks()) * BlockSize());
        area[14] = area[15] = 0; // the checksum field itself counts as 0
        return TestCrc16(area.data(), area.size());
    }

    static ImageReader FromFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        // A file that cannot be opened gives an empty vector and no error, so callers check the
        // size.
        return ImageReader{std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {})};
    }
};
