// The read-only resource volume: found by searching its host file, and
// loaded section by section into lists.
#include "StorageTestSupport.h"

#include "framework/NamedObjectList.h"
#include "framework/ObjectFramework.h"
#include "storage/FileSystem.h"
#include "storage/LoadList.h"
#include "storage/StorageStatus.h"

#include <gtest/gtest.h>

#include <random>

using namespace storagetest;

namespace {

constexpr int kResourceFlags = 7;

// Each test puts its own bytes into the store under a file name, then mounts a device from
// ResourceOn over that name. The device keeps working through the store, so the store has to
// outlive it; as a fixture member it does.
class ResourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        framework::InitObjectFramework(97);
        units = NamedListImage({{200, "PPB"}, {201, "PPM"}, {202, "UGM"}});
        gases = NamedListImage({{103, "NO"}, {101, "O3"}});
        image = BuildReadOnlyImage({{"Gas Units", units}, {"Gas Names", gases}});
    }

    // Returns the device unmounted, so that a test can check the mount status itself, including
    // for a file that is absent from the store. The ID it looks for is 49856.
    std::unique_ptr<storage::EPC_DOSFileStorageDevice> ResourceOn(const std::string& file) {
        return std::make_unique<storage::EPC_DOSFileStorageDevice>(
            "RESOURCE", 49856, 20, file.c_str(), 0x8000, board, kResourceFlags, 0, 1000, 128,
            &store);
    }

    // The same seed gives the same bytes, so the filler around an image does not change between
    // runs.
    Bytes Junk(size_t n, unsigned seed) {
        std::mt19937 rng(seed);
        Bytes b(n);
        for (auto& x : b)
            x = static_cast<uint8_t>(rng());
        return b;
    }

    framework::AMXSemaphore board{"pcsm", framework::AMXSemaphore::kResource};
    MemoryStore store;
    Bytes units, gases, image;
};

} // namespace

TEST_F(ResourceTest, ImageIsFoundWhereverItStandsInItsFile) {
    struct Case {
        const char* what;
        size_t before, after;
    };
    // Three of the prefixes are no multiple of the 128-byte block: 300001 leaves 97 over, 123457
    // leaves 65, and 17 is less than a block. A search that stepped by whole blocks from the file
    // start would miss those images.
    const Case cases[] = {
        {"appended to a program", 300001, 0},
        {"with other bytes after it", 123457, 20000},
        {"a separate file of exactly the image", 0, 0},
        {"a separate file with bytes after it", 0, 100},
        {"small prefix", 17, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = Junk(c.before, 1);
        file.insert(file.end(), image.begin(), image.end());
        const Bytes tail = Junk(c.after, 2);
        file.insert(file.end(), tail.begin(), tail.end());
        store.files["program"] = file;
        auto device = ResourceOn("program");
        ASSERT_EQ(device->Mount(), storage::kOk);
        EXPECT_EQ(device->ImageOffset(), c.before);
        EXPECT_EQ(device->BlockCount(), 384);
        EXPECT_FALSE(device->InitialisedAtStart());
        EXPECT_TRUE(device->IsReadOnlyVolume());
        // The device goes before the comparison, so that anything it wrote while being destroyed
        // would show up as well.
        device.reset();
        EXPECT_EQ(store.files["program"], file); // never written
    }
}

TEST_F(ResourceTest, HeadersOfOtherDevicesOrWithBadChecksumAreSkipped) {
    // Each of the three headers fails for one reason only. This one has a valid checksum and the
    // image's own geometry, but the wrong ID.
    Bytes decoy(16);
    storage::volume::EncodeDeviceHeader({128, 384, 4886}, decoy.data()); // another device's ID
    Bytes broken(16);
    storage::volume::EncodeDeviceHeader({128, 384, 49856}, broken.data());
    // Bytes 14 and 15 hold the checksum of the first 14, so the flipped bit spoils only the stored
    // checksum while the ID still matches.
    broken[15] ^= 1;
    // Right ID and right checksum, but 4096 * 60000 is about 245 million bytes, far more than the
    // file holds.
    Bytes oversized(16);
    storage::volume::EncodeDeviceHeader({4096, 60000, 49856},
                                        oversized.data()); // past the file end
    Bytes file = Junk(5000, 3);
    file.insert(file.end(), image.begin(), image.end());
    // Standing after the image, these are what a search from the end of the file would meet first.
    for (const Bytes* b : {&decoy, &broken, &oversized})
        file.insert(file.end(), b->begin(), b->end());
    store.files["program"] = file;
    auto device = ResourceOn("program");
    ASSERT_EQ(device->Mount(), storage::kOk);
    EXPECT_EQ(device->ImageOffset(), 5000u);

    store.files["plain"] = Junk(40000, 4);
    EXPECT_EQ(ResourceOn("plain")->Mount(), storage::kNoDevice);
    EXPECT_EQ(ResourceOn("absent")->Mount(), storage::kNoDevice);
    // A failed mount must not create the file. The check uses count because indexing the map would
    // insert the entry itself.
    EXPECT_FALSE(store.files.count("absent"));
}

TEST_F(ResourceTest, SectionsLoadIntoListsAndADamagedSectionLoadsNothing) {
    store.files["program"] = image;
    // One byte of "Gas Units" changed without its directory checksum.
    Bytes damaged = image;
    // Block 12 starts at 1536, so this changes offset 1545, inside the data of the first section.
    // The mount still succeeds, and only the load of that section fails.
    damaged[12 * 128 + 9] ^= 0x20;
    store.files["damaged"] = damaged;

    struct Case {
        const char* file;
        bool unitsLoad;
    };
    for (const Case& c : {Case{"program", true}, Case{"damaged", false}}) {
        SCOPED_TRACE(c.file);
        auto device = ResourceOn(c.file);
        ASSERT_EQ(device->Mount(), storage::kOk);
        storage::FileSystem fs;
        fs.AddDevice(device.get());
        framework::NamedObjectList unitList, gasList, missing;
        EXPECT_EQ(storage::LoadList(unitList, fs, "RESOURCE/Gas Units", 3), c.unitsLoad);
        // A failed load leaves the list empty, not partly filled.
        EXPECT_EQ(unitList.Count(), c.unitsLoad ? 3 : 0);
        // Loads in both cases, since damage to one section must not affect its neighbour.
        EXPECT_TRUE(storage::LoadList(gasList, fs, "RESOURCE/Gas Names", 3));
        ASSERT_EQ(gasList.Count(), 2);
        ASSERT_NE(gasList.FindByName("O3"), nullptr);
        EXPECT_EQ(gasList.FindByName("O3")->Id(), 101);
        EXPECT_EQ(gasList.FindById(103)->PrimaryName().Str(), "NO");
        EXPECT_FALSE(storage::LoadList(missing, fs, "RESOURCE/Tables", 0));
        EXPECT_EQ(missing.Count(), 0);
        fs.RemoveDevice(device.get());
    }
}

TEST_F(ResourceTest, AMemberThatIsNotANamedObjectEndsTheLoad) {
    // The second member claims the class id of a list.
    Bytes section = NamedListImage({{1, "FIRST"}, {2, "SECOND"}, {3, "THIRD"}});
    // Offset 15: 4 bytes ahead of the first member, then that member's 2 + 2 + 6 + 1, where the 6
    // grows with the length of "FIRST". The assertion below catches a wrong sum before the bytes
    // are changed.
    const size_t second = 4 + 2 + 2 + 6 + 1;
    ASSERT_EQ(storage::volume::GetU16(&section[second]), framework::NamedObject::kClassId);
    // Changed before the image is built around the section, so the load is not turned down as in
    // the damaged case and gets as far as the second member.
    storage::volume::PutU16(&section[second], framework::NamedObjectList::kClassId);
    store.files["program"] = BuildReadOnlyImage({{"Mixed", section}});
    auto device = ResourceOn("program");
    ASSERT_EQ(device->Mount(), storage::kOk);
    storage::FileSystem fs;
    fs.AddDevice(device.get());
    framework::NamedObjectList list;
    // Stopping early still counts as a load: the member read before the odd one stays, and the
    // third is not reached although it is sound.
    EXPECT_TRUE(storage::LoadList(list, fs, "RESOURCE/Mixed", 3));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_NE(list.FindByName("FIRST"), nullptr);
    EXPECT_EQ(list.FindById(2), nullptr);
    fs.RemoveDevice(device.get());
}
