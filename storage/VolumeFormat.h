// The byte layout of a storage volume: device header, file-system header,
// directory entries, block map and the geometry rules that tie them together.
#pragma once

#include <cstddef>
#include <cstdint>

namespace storage {

namespace volume {

constexpr uint16_t kDeviceMagic = 0xEB84;
constexpr uint16_t kFileSystemMagic = 39154;
constexpr int kHeaderBytes = 16;
constexpr int kEntryBytes = 32;
constexpr int kNameBytes = 16;
constexpr int kMaxNameLength = 15;
constexpr int kFsHeaderOffset = 16; // in block 0 of each copy
constexpr int kChecksumOffset = 30; // system-area checksum, in block 0 of each copy

constexpr int kMaxBlockSize = 4096;
constexpr int kMinFormatBlockSize = 64;
constexpr int kMaxBlocksPerCopy = 16384;
constexpr int kMaxEntries = 1000;

// Volume options.
constexpr uint16_t kReadOnlyVolume = 0x0001;
constexpr uint16_t kTwoCopies = 0x0002;

// Directory entry attributes.
constexpr uint16_t kInUse = 0x0001;
constexpr uint16_t kReadOnlyFile = 0x0002;
constexpr uint16_t kKeptBit = 0x0004;
constexpr uint16_t kChecksummed = 0x0040;
constexpr uint16_t kOpenMark = 0x4000; // in-memory only

struct DeviceHeader {
    uint16_t blockSize = 0;
    uint16_t blockCount = 0;
    uint16_t deviceId = 0;
};

struct FsHeader {
    uint16_t magic = 0;
    uint16_t blockSize = 0;
    uint16_t blocksPerCopy = 0;
    uint16_t entries = 0;
    uint16_t firstFree = 0;
    uint16_t options = 0;
    uint16_t lastFree = 0;
    uint16_t checksum = 0;
};

struct DirEntry {
    char name[kNameBytes] = {};
    uint16_t attributes = 0;
    uint32_t timeStamp = 0;
    uint32_t size = 0;
    uint16_t firstBlock = 0;
    uint16_t lastBlock = 0;
    uint16_t checksum = 0;

    bool InUse() const { return (attributes & kInUse) != 0; }
    // The name up to its first NUL (at most 16 characters of a damaged entry).
    int NameLength() const;
    void SetName(const char* text, int length);
};

uint16_t GetU16(const uint8_t* p);
uint32_t GetU32(const uint8_t* p);
void PutU16(uint8_t* p, uint16_t v);
void PutU32(uint8_t* p, uint32_t v);

// 16 bytes: magic, B, N, ID, six zeros, CRC of bytes 0 to 13.
void EncodeDeviceHeader(const DeviceHeader& header, uint8_t out[kHeaderBytes]);
// True when the magic and the CRC are right.
bool DecodeDeviceHeader(const uint8_t in[kHeaderBytes], DeviceHeader& header);

void EncodeFsHeader(const FsHeader& header, uint8_t out[kHeaderBytes]);
FsHeader DecodeFsHeader(const uint8_t in[kHeaderBytes]);

void EncodeEntry(const DirEntry& entry, uint8_t out[kEntryBytes]);
DirEntry DecodeEntry(const uint8_t in[kEntryBytes]);

// System blocks when formatting with at least `minEntries` directory entries.
int SystemBlocksForFormat(int blockSize, int minEntries, int blocksPerCopy);
// Directory entries that fill `systemBlocks` blocks.
int EntriesForFormat(int systemBlocks, int blockSize, int blocksPerCopy);
// System blocks of a mounted volume with `entries` directory entries.
int SystemBlocksForMount(int entries, int blockSize, int blocksPerCopy);
// Byte offset of the block map in the system area.
inline int BlockMapOffset(int entries) {
    return (entries + 1) * kEntryBytes;
}
inline int EntryOffset(int index) {
    return (index + 1) * kEntryBytes;
}

// CRC-16 of bytes 16 to length - 1 of a copy's system area, the checksum
// field counted as zero.
uint16_t SystemAreaChecksum(const uint8_t* area, size_t length);

} // namespace volume

} // namespace storage
