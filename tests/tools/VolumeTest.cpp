// The resource volume: headers, directory, block chains and checksums of the
// image the build produced and of small synthetic ones, read back with an
// independent reader.
#include "tests/tools/ImageReader.h"

#include "tools/resbuild/VolumeBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using resbuild::BuildVolume;
using resbuild::Section;

// Directory order of every section the database may hold.
const std::vector<std::string> kDirectoryOrder = {
    "Int Resources",  "Setup Variables", "Disp Messages", "Keyboard Menus", "Operator Tokens",
    "Keyword Tokens", "Gas Units",       "Gas Names",     "Text Strings",   "Tables"};

// Checks the headers, the directory and that every block of the volume
// belongs to exactly one chain: the sections' (consecutive, in directory
// order, from the first block after the system area) or the free chain.
void ExpectSoundVolume(const ImageReader& img, const std::vector<std::string>& names,
                       uint32_t time) {
    // The image is 384 blocks of 128 bytes, 384 * 128 = 49152. A failed ASSERT leaves only this
    // helper, so the calling test carries on after it.
    ASSERT_EQ(img.bytes.size(), 49152u);
    const std::vector<uint8_t> device(img.bytes.begin(), img.bytes.begin() + 16);
    EXPECT_EQ(device, (std::vector<uint8_t>{0x84, 0xEB, 0x80, 0x00, 0x80, 0x01, 0xC0, 0xC2, 0, 0, 0,
                                            0, 0, 0, 0x47, 0xBD}));
    EXPECT_EQ(img.U16(16), 39154);
    EXPECT_EQ(img.BlockSize(), 128);
    EXPECT_EQ(img.Blocks(), 384);
    EXPECT_EQ(img.Entries(), 23);
    EXPECT_EQ(img.U16(26), 1); // read-only, one copy
    // Fatal on mismatch, because the loop below and the expected first data block both rest on 12
    // system blocks.
    ASSERT_EQ(img.SystemBlocks(), 12);
    EXPECT_EQ(img.U16(30), img.SystemChecksum());

    // Records who claimed each block: -1 for nobody yet, 99 for the system area, 0 to 22 for the
    // section with that directory index, 50 for the free chain. A chain may only claim a block
    // still at -1, which is how a block shared by two chains shows up.
    std::vector<int> owner(384, -1);
    for (int b = 0; b < 12; ++b) {
        owner[static_cast<size_t>(b)] = 99;
        EXPECT_EQ(img.Next(b), 0) << "system block " << b;
    }
    int expectedFirst = 12;
    // Walks the whole directory, not just the named entries: those past the end of names must be
    // entirely zero.
    for (int i = 0; i < 23; ++i) {
        const DirEntry e = img.Entry(i);
        if (i >= static_cast<int>(names.size())) {
            // Entries are 32 bytes and follow a 32-byte header, so entry 0 starts at byte 32 and
            // entry 22 at 736, ending at 768, well inside the 12 system blocks (1536 bytes).
            const size_t at = (static_cast<size_t>(i) + 1) * 32;
            EXPECT_EQ(std::vector<uint8_t>(img.bytes.begin() + static_cast<long>(at),
                                           img.bytes.begin() + static_cast<long>(at + 32)),
                      std::vector<uint8_t>(32, 0))
                << "unused entry " << i;
            continue;
        }
        SCOPED_TRACE(e.name);
        EXPECT_EQ(e.name, names[static_cast<size_t>(i)]);
        EXPECT_EQ(e.attributes, 0x43);
        EXPECT_EQ(e.time, time);
        const std::vector<int> chain = img.Chain(e.first);
        // Rounds up to whole blocks: 128 bytes give 1, 129 give 2 and 0 gives 0.
        const size_t blocks = (e.size + 127) / 128;
        ASSERT_EQ(chain.size(), blocks);
        // A section without data has no chain, so its first and last block are both 0; the test on
        // blocks also keeps back() off an empty vector.
        EXPECT_EQ(e.first, blocks ? expectedFirst : 0);
        EXPECT_EQ(e.last, blocks ? chain.back() : 0);
        for (size_t k = 0; k < chain.size(); ++k) {
            EXPECT_EQ(chain[k], expectedFirst + static_cast<int>(k));
            EXPECT_EQ(owner[static_cast<size_t>(chain[k])], -1);
            owner[static_cast<size_t>(chain[k])] = i;
        }
        expectedFirst += static_cast<int>(blocks);
        const std::vector<uint8_t> data = img.Data(e);
        // The checksum covers the section's data as the reader returns it, compared with the
        // test's own CRC routine.
        EXPECT_EQ(e.crc, TestCrc16(data.data(), data.size()));
    }
    // After the loop expectedFirst is one past the last section block. Anything from there to
    // block 383 must be one free chain; at 384 nothing is left and both free pointers must be 0.
    if (expectedFirst < 384) {
        EXPECT_EQ(img.FirstFree(), expectedFirst);
        EXPECT_EQ(img.LastFree(), 383);
        const std::vector<int> free = img.Chain(img.FirstFree());
        ASSERT_EQ(free.size(), static_cast<size_t>(384 - expectedFirst));
        for (int b : free) {
            EXPECT_EQ(owner[static_cast<size_t>(b)], -1);
            owner[static_cast<size_t>(b)] = 50;
        }
    } else {
        EXPECT_EQ(img.FirstFree(), 0);
        EXPECT_EQ(img.LastFree(), 0);
    }
    // Catches a lost block, one that neither a section nor the free chain reached.
    for (int b = 0; b < 384; ++b)
        EXPECT_NE(owner[static_cast<size_t>(b)], -1) << "block " << b;
}

TEST(ResourceVolume, TheBuiltImageIsASoundVolume) {
    const ImageReader img = ImageReader::FromFile(N480_RESOURCE_IMAGE);
    ASSERT_EQ(img.bytes.size(), 49152u);
    // The sections present, which must come in directory order; the ones
    // with sources today must be among them.
    std::vector<std::string> names;
    // Empty entries are skipped here, so a gap between two sections shifts the later names and
    // fails the entry-by-entry comparison in ExpectSoundVolume.
    for (int i = 0; i < img.Entries(); ++i)
        if (!img.Entry(i).name.empty()) names.push_back(img.Entry(i).name);
    // Each search resumes where the previous name was found, so a name that belongs earlier in the
    // list is not found and fails.
    auto order = kDirectoryOrder.begin();
    for (const std::string& name : names) {
        order = std::find(order, kDirectoryOrder.end(), name);
        ASSERT_NE(order, kDirectoryOrder.end()) << name << " out of order or unknown";
    }
    for (const char* name : {"Int Resources", "Operator Tokens", "Keyword Tokens", "Gas Units",
                             "Gas Names", "Text Strings", "Tables"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    ExpectSoundVolume(img, names, N480_RESOURCE_TIME);
}

// Fills a section with a repeatable pattern. The step of 7 makes neighbouring blocks differ: with
// a nine-letter name block 0 starts with 9 and block 1 with 128 * 7 + 9 = 905, stored as 137, so
// swapped blocks would be noticed.
Section Synthetic(const std::string& name, size_t size) {
    Section s;
    s.name = name;
    for (size_t i = 0; i < size; ++i)
        s.data.push_back(static_cast<uint8_t>(i * 7 + name.size()));
    return s;
}

TEST(ResourceVolume, SectionsOfAnySizeFollowEachOther) {
    // An empty file takes no block; sizes on and just past a block boundary.
    const std::vector<Section> sections = {Synthetic("Int Resources", 0),
                                           Synthetic("Gas Units", 128), Synthetic("Gas Names", 129),
                                           Synthetic("Tables", 1)};
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(BuildVolume(sections, 0x12345678u, image, error)) << error;
    const ImageReader img{image};
    ExpectSoundVolume(img, {"Int Resources", "Gas Units", "Gas Names", "Tables"}, 0x12345678u);
    // With no data the checksum stays at its starting value.
    EXPECT_EQ(img.Entry(0).crc, 0xFFFF);
    // Gas Names is the section that spans two blocks, 13 and 14, so this also checks that the
    // chain is followed across a boundary.
    EXPECT_EQ(img.Data(img.Entry(2)), sections[2].data);
    // System area 12, then 0 blocks for the empty section, 1 for 128 bytes, 2 for 129 and 1 for a
    // single byte: the free chain starts at 16.
    EXPECT_EQ(img.FirstFree(), 12 + 1 + 2 + 1);
}

TEST(ResourceVolume, AVolumeFilledToTheLastBlockHasNoFreeChain) {
    std::vector<uint8_t> image;
    std::string error;
    // 372 is the 384 blocks less the 12 system blocks, so the helper takes its branch for a volume
    // without free blocks.
    ASSERT_TRUE(BuildVolume({Synthetic("Text Strings", 372 * 128)}, 1, image, error)) << error;
    ExpectSoundVolume(ImageReader{image}, {"Text Strings"}, 1);
}

TEST(ResourceVolume, SectionsThatDoNotFitAreRefused) {
    std::vector<uint8_t> image;
    std::string error;
    // 372 * 128 - 127 is 371 full blocks and one byte, which still occupies 372 blocks. Tables
    // cannot share the last one, so the total is 373.
    EXPECT_FALSE(BuildVolume({Synthetic("Text Strings", 372 * 128 - 127), Synthetic("Tables", 128)},
                             1, image, error));
    EXPECT_NE(error.find("373 data blocks"), std::string::npos) << error;

    // 24 sections of one block each would fit the data area; only the directory, with its 23
    // entries, is too small.
    std::vector<Section> many;
    for (int i = 0; i < 24; ++i)
        many.push_back(Synthetic("S" + std::to_string(i), 4));
    error.clear();
    EXPECT_FALSE(BuildVolume(many, 1, image, error));
    EXPECT_NE(error.find("23 directory entries"), std::string::npos) << error;
}

TEST(ResourceVolume, NamesThatCannotBeDirectoryEntriesAreRefused) {
    // An empty name, a name of 16 characters and the two wildcard characters must each be refused
    // with a message.
    for (const char* name : {"", "Sixteen chars!!!", "Gas*", "Gas?"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> image;
        std::string error;
        EXPECT_FALSE(BuildVolume({Synthetic(name, 4)}, 1, image, error));
        EXPECT_FALSE(error.empty());
    }
    std::vector<uint8_t> image;
    std::string error;
    // 15 characters is the longest name accepted, one less than the refused name above.
    EXPECT_TRUE(BuildVolume({Synthetic("Fifteen chars!!", 4)}, 1, image, error)) << error;
}

} // namespace
