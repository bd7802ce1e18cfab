/*
 * Pins the on-disk volume format to literal bytes and known geometries, so that a change which
 * would make stored volumes unreadable fails here. The tests cover the device header, the size of
 * the system area and the reach of its checksum.
 */
#include "storage/VolumeFormat.h"

#include <gtest/gtest.h>

#include <vector>

using namespace storage::volume;

TEST(VolumeFormat, DeviceHeaderIsMagicGeometryIdZerosAndCrc) {
    uint8_t raw[kHeaderBytes];
    EncodeDeviceHeader({128, 384, 49856}, raw);
    // Words are stored low byte first: 0x80 0x01 is 384 and 0xC0 0xC2 is 49856. The last two bytes
    // are the CRC.
    const std::vector<uint8_t> expected = {0x84, 0xEB, 0x80, 0x00, 0x80, 0x01, 0xC0, 0xC2,
                                           0,    0,    0,    0,    0,    0,    0x47, 0xBD};
    EXPECT_EQ(std::vector<uint8_t>(raw, raw + kHeaderBytes), expected);

    DeviceHeader back;
    ASSERT_TRUE(DecodeDeviceHeader(raw, back));
    EXPECT_EQ(back.blockSize, 128);
    EXPECT_EQ(back.blockCount, 384);
    EXPECT_EQ(back.deviceId, 49856);
    raw[9] = 1; // any change breaks the CRC
    EXPECT_FALSE(DecodeDeviceHeader(raw, back));
}

TEST(VolumeFormat, GeometryOfTheSystemVolumes) {
    struct Case {
        int blockSize, minEntries, blocksPerCopy, systemBlocks, entries;
    };
    // The entry count may exceed the minimum asked for: 40 becomes 43 on the first volume and 20
    // becomes 31 on the second.
    const Case cases[] = {
        {128, 40, 128, 13, 43},  // "CONFIG", each of its two copies
        {1024, 20, 2048, 5, 31}, // "DATA" in "data.bin"
    };
    for (const Case& c : cases) {
        const int s = SystemBlocksForFormat(c.blockSize, c.minEntries, c.blocksPerCopy);
        EXPECT_EQ(s, c.systemBlocks) << c.blockSize;
        const int e = EntriesForFormat(s, c.blockSize, c.blocksPerCopy);
        EXPECT_EQ(e, c.entries) << c.blockSize;
        // Mounting finds the same system area again.
        EXPECT_EQ(SystemBlocksForMount(e, c.blockSize, c.blocksPerCopy), s) << c.blockSize;
    }
    // The resource database: 23 entries in 128-byte blocks, 384 blocks.
    EXPECT_EQ(SystemBlocksForMount(23, 128, 384), 12);
}

TEST(VolumeFormat, SystemChecksumIgnoresItsOwnField) {
    std::vector<uint8_t> area(256, 0x5A);
    const uint16_t before = SystemAreaChecksum(area.data(), area.size());
    // Bytes 30 and 31 hold the checksum itself, so storing it must not alter the sum.
    area[30] = 0x00;
    area[31] = 0xFF;
    EXPECT_EQ(SystemAreaChecksum(area.data(), area.size()), before);
    area[0] = 0; // the device header is not covered either
    EXPECT_EQ(SystemAreaChecksum(area.data(), area.size()), before);
    // A single flipped bit in the covered part has to show.
    area[100] ^= 1;
    EXPECT_NE(SystemAreaChecksum(area.data(), area.size()), before);
}
