/*
 * Converts the volume's headers and directory entries between structs and little-endian bytes, and
 * works out the size and checksum of the system area. Fields are moved byte by byte at fixed
 * offsets, so neither host byte order nor struct padding reaches the stored image. Decoding a
 * device header checks its magic and CRC; the file-system header and the entries come back with
 * their stored values unchecked.
 */
#include "storage/VolumeFormat.h"

#include "framework/Crc16.h"

#include <cstring>

namespace storage {

namespace volume {

uint16_t GetU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t GetU32(const uint8_t* p) {
    // Each byte is widened before its shift: as a plain int, a top byte of 0x80 or more would not
    // fit after << 24.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void PutU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void PutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

int DirEntry::NameLength() const {
    int n = 0;
    while (n < kNameBytes && name[n] != '\0')
        ++n;
    return n;
}

void DirEntry::SetName(const char* text, int length) {
    // Clearing all 16 bytes first leaves a NUL after even a 15-character name and no remains of a
    // longer old one. A zero or negative length gives an empty name.
    std::memset(name, 0, sizeof name);
    if (length > kMaxNameLength) length = kMaxNameLength;
    if (length > 0) std::memcpy(name, text, static_cast<size_t>(length));
}

void EncodeDeviceHeader(const DeviceHeader& header, uint8_t out[kHeaderBytes]) {
    std::memset(out, 0, kHeaderBytes);
    PutU16(out + 0, kDeviceMagic);
    PutU16(out + 2, header.blockSize);
    PutU16(out + 4, header.blockCount);
    PutU16(out + 6, header.deviceId);
    // Comes last because the CRC covers the fields above and the zeros left in bytes 8 to 13.
    PutU16(out + 14, framework::Crc16::Of(out, 14));
}

bool DecodeDeviceHeader(const uint8_t in[kHeaderBytes], DeviceHeader& header) {
    // On a mismatch `header` keeps its old contents.
    if (GetU16(in) != kDeviceMagic || GetU16(in + 14) != framework::Crc16::Of(in, 14)) return false;
    header.blockSize = GetU16(in + 2);
    header.blockCount = GetU16(in + 4);
    header.deviceId = GetU16(in + 6);
    return true;
}

void EncodeFsHeader(const FsHeader& h, uint8_t out[kHeaderBytes]) {
    PutU16(out + 0, h.magic);
    PutU16(out + 2, h.blockSize);
    PutU16(out + 4, h.blocksPerCopy);
    PutU16(out + 6, h.entries);
    PutU16(out + 8, h.firstFree);
    PutU16(out + 10, h.options);
    PutU16(out + 12, h.lastFree);
    PutU16(out + 14, h.checksum);
}

FsHeader DecodeFsHeader(const uint8_t in[kHeaderBytes]) {
    FsHeader h;
    h.magic = GetU16(in + 0);
    h.blockSize = GetU16(in + 2);
    h.blocksPerCopy = GetU16(in + 4);
    h.entries = GetU16(in + 6);
    h.firstFree = GetU16(in + 8);
    h.options = GetU16(in + 10);
    h.lastFree = GetU16(in + 12);
    h.checksum = GetU16(in + 14);
    return h;
}

void EncodeEntry(const DirEntry& e, uint8_t out[kEntryBytes]) {
    std::memcpy(out, e.name, kNameBytes);
    PutU16(out + 16, e.attributes);
    PutU32(out + 18, e.timeStamp);
    PutU32(out + 22, e.size);
    PutU16(out + 26, e.firstBlock);
    PutU16(out + 28, e.lastBlock);
    PutU16(out + 30, e.checksum);
}

DirEntry DecodeEntry(const uint8_t in[kEntryBytes]) {
    DirEntry e;
    std::memcpy(e.name, in, kNameBytes);
    e.attributes = GetU16(in + 16);
    e.timeStamp = GetU32(in + 18);
    e.size = GetU32(in + 22);
    e.firstBlock = GetU16(in + 26);
    e.lastBlock = GetU16(in + 28);
    e.checksum = GetU16(in + 30);
    return e;
}

// Rounds up 32 header bytes, the entries and 2 map bytes per block to whole blocks. With 512-byte
// blocks, 10 entries and 100 blocks, 552 bytes are needed: (512 + 320 + 200 + 31) / 512 = 2.
int SystemBlocksForFormat(int blockSize, int minEntries, int blocksPerCopy) {
    if (blockSize <= 0) return 0;
    return (blockSize + minEntries * kEntryBytes + blocksPerCopy * 2 + 31) / blockSize;
}

// The inverse, rounded down: 2 blocks of 512 with 100 blocks per copy leave 1024 - 200 - 32 = 792
// bytes, so 24 entries. SystemBlocksForMount() turns those 24 back into 2 blocks.
int EntriesForFormat(int systemBlocks, int blockSize, int blocksPerCopy) {
    return (systemBlocks * blockSize - blocksPerCopy * 2 - 32) / kEntryBytes;
}

int SystemBlocksForMount(int entries, int blockSize, int blocksPerCopy) {
    if (blockSize <= 0) return 0;
    return (entries * kEntryBytes + blockSize + blocksPerCopy * 2 + 31) / blockSize;
}

uint16_t SystemAreaChecksum(const uint8_t* area, size_t length) {
    framework::Crc16 crc;
    const size_t fieldEnd = kChecksumOffset + 2;
    for (size_t i = kFsHeaderOffset; i < length && i < kChecksumOffset; ++i)
        crc.Update(area[i]);
    // Two zeros stand in for the stored checksum, so the result is the same before and after the
    // field is filled in.
    for (size_t i = kChecksumOffset; i < length && i < fieldEnd; ++i)
        crc.Update(uint8_t{0});
    if (length > fieldEnd) crc.Update(area + fieldEnd, length - fieldEnd);
    return crc.Value();
}

} // namespace volume

} // namespace storage
