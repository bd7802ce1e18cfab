// Configuration records: names and keys, the save and load steps, and
// stale keyed records giving way when a save finds no room.
#include "StorageTestSupport.h"

#include "framework/NamedObjectList.h"
#include "framework/ObjectFramework.h"
#include "storage/ConfigRecord.h"
#include "storage/File.h"
#include "storage/FileSystem.h"
#include "storage/RecordName.h"
#include "storage/SerialArchive.h"
#include "storage/StorageStatus.h"

#include <gtest/gtest.h>

using namespace storagetest;
using storage::ConfigRecord;
using storage::kOk;

namespace {

class ConfigRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        framework::InitObjectFramework(97);
        config = MakeDevice(kConfigVolume, "config.bin", board, &store);
        ASSERT_EQ(config->Mount(), kOk);
        fs.AddDevice(config.get());
    }
    void TearDown() override { fs.RemoveDevice(config.get()); }

    // A record body of module values and then `blocks` blocks of payload.
    static ConfigRecord::Body Values(uint32_t a, uint16_t b, size_t payload = 0) {
        return [=](storage::SerialArchive& ar) {
            ar.WriteU32(a);
            ar.WriteU16(b);
            for (size_t i = 0; i < payload; ++i)
                ar.WriteU8(static_cast<uint8_t>(i));
        };
    }

    bool Exists(const framework::EString& path) {
        storage::File f(fs, path);
        return f.Open(storage::File::kRead) == kOk;
    }

    framework::AMXSemaphore board{"pcsm", framework::AMXSemaphore::kResource};
    MemoryStore store;
    std::unique_ptr<storage::EPC_DOSFileStorageDevice> config;
    storage::FileSystem fs;
};

} // namespace

TEST(RecordName, VersionsAndKeys) {
    EXPECT_EQ(storage::VersionedRecordName("CONFIG", "Vars", 2).Str(), "CONFIG/N480 Vars-2");
    EXPECT_EQ(storage::KeyedRecordName("CONFIG", "SRC", 0x1234 ^ 0x00FF, 1).Str(),
              "CONFIG/N480 SRC-12ca");
    EXPECT_EQ(storage::KeyedRecordName("CONFIG", "MFC", 0x0003, 3).Str(), "CONFIG/N480 MFC-0000");
    EXPECT_EQ(storage::KeyedRecordName("CONFIG", "CHST", 0xABCD, 1).Str(), "CONFIG/N480 CHST-abcc");
    EXPECT_TRUE(storage::HasKeySuffix("N480 SRC-0a9f"));
    for (const char* name : {"N480 Vars-2", "N480 SRC-0A9F", "N480 SRC-0a9", "SRC0a9f", "-0a9g"})
        EXPECT_FALSE(storage::HasKeySuffix(name)) << name;

    // The key follows the member IDs of the lists it covers.
    framework::InitObjectFramework(97);
    framework::NamedObjectList a, b;
    a.Add(new framework::NamedObject("A", 1));
    b.Add(new framework::NamedObject("A", 2));
    EXPECT_NE(a.MemberIdChecksum(), b.MemberIdChecksum());
}

TEST_F(ConfigRecordTest, SaveCreatesThenUpdatesAndLoadReadsBack) {
    ConfigRecord record(fs, "CONFIG/N480 STEP-4");
    uint32_t a = 0;
    uint16_t b = 0;
    auto read = [&](storage::SerialArchive& ar) {
        a = ar.ReadU32();
        b = ar.ReadU16();
    };
    EXPECT_EQ(record.Load(read), storage::kFileNotFound);
    ASSERT_EQ(record.Save(Values(7, 8)), kOk);
    ASSERT_EQ(record.Save(Values(70, 80)), kOk);
    ASSERT_EQ(record.Load(read), kOk);
    EXPECT_EQ(a, 70u);
    EXPECT_EQ(b, 80);

    storage::File f(fs, "CONFIG/N480 STEP-4");
    ASSERT_EQ(f.Open(storage::File::kRead), kOk);
    EXPECT_EQ(f.Attributes(), 0x41);

    // A record shorter than its reader expects is reported, not trusted.
    ConfigRecord small(fs, "CONFIG/N480 O3Csh-4");
    ASSERT_EQ(small.Save([](storage::SerialArchive& ar) { ar.WriteU8(1); }), kOk);
    EXPECT_EQ(small.Load(read), storage::kFormatError);
}

TEST_F(ConfigRecordTest, DamagedRecordIsSkipped) {
    ConfigRecord record(fs, "CONFIG/N480 Vars-2");
    ASSERT_EQ(record.Save(Values(1, 2, 50)), kOk);
    const int index = config->FindEntry(0, "N480 Vars-2");
    storage::volume::DirEntry e;
    ASSERT_EQ(config->ReadEntry(index, e), kOk);
    uint8_t byte = 0;
    ASSERT_EQ(config->ReadData(e.firstBlock, 20, &byte, 1), kOk);
    byte ^= 1;
    ASSERT_EQ(config->WriteData(e.firstBlock, 20, &byte, 1), kOk);
    bool ran = false;
    EXPECT_EQ(record.Load([&](storage::SerialArchive&) { ran = true; }), storage::kFormatError);
    EXPECT_FALSE(ran);
}

TEST_F(ConfigRecordTest, StaleKeyedRecordsGiveWayWhenTheDirectoryIsFull) {
    // Other records, and records of the same name under older keys.
    int made = 0;
    for (int i = 0; i < 10; ++i, ++made)
        ASSERT_EQ(
            ConfigRecord(fs, storage::KeyedRecordName("CONFIG", "SRC", i, 1)).Save(Values(i, 0)),
            kOk);
    while (made < config->EntryCount()) {
        const framework::EString path = framework::EString("CONFIG/N480 X") +
                                        framework::EString(std::to_string(made)) +
                                        framework::EString("-1");
        ASSERT_EQ(ConfigRecord(fs, path).Save(Values(made, 0)), kOk);
        ++made;
    }
    // A versioned record does not clear anything.
    EXPECT_EQ(ConfigRecord(fs, "CONFIG/N480 New-1").Save(Values(1, 1)), storage::kDirectoryFull);

    const framework::EString current = storage::KeyedRecordName("CONFIG", "SRC", 0x4444, 1);
    ConfigRecord record(fs, current);
    ASSERT_EQ(record.Save(Values(99, 9)), kOk);
    EXPECT_TRUE(Exists(current));
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(Exists(storage::KeyedRecordName("CONFIG", "SRC", i, 1)));
    EXPECT_TRUE(Exists("CONFIG/N480 X10-1"));
}

TEST_F(ConfigRecordTest, StaleKeyedRecordsGiveWayWhenTheVolumeIsFull) {
    const framework::EString old = storage::KeyedRecordName("CONFIG", "MFC", 0x1111, 3);
    ASSERT_EQ(ConfigRecord(fs, old).Save(Values(1, 1, 60 * 128)), kOk);
    ASSERT_EQ(ConfigRecord(fs, "CONFIG/N480 Vars-2").Save(Values(1, 1, 40 * 128)), kOk);
    const framework::EString current = storage::KeyedRecordName("CONFIG", "MFC", 0x2222, 3);
    ConfigRecord record(fs, current);
    ASSERT_EQ(record.Save(Values(5, 6, 30 * 128)), kOk);
    EXPECT_FALSE(Exists(old));
    EXPECT_TRUE(Exists("CONFIG/N480 Vars-2"));
    uint32_t a = 0;
    ASSERT_EQ(record.Load([&](storage::SerialArchive& ar) { a = ar.ReadU32(); }), kOk);
    EXPECT_EQ(a, 5u);
}

TEST_F(ConfigRecordTest, ListsStoreAndLoadInPlaceOrWithCreation) {
    framework::NamedObjectList list;
    list.Add(new framework::NamedObject("ONE", 1));
    list.Add(new framework::NamedObject("TWO", 2));
    ConfigRecord record(fs, "CONFIG/N480 Gases-2");
    ASSERT_EQ(record.Save([&](storage::SerialArchive& ar) { list.Serialize(ar); },
                          ConfigRecord::kStoreCreating),
              kOk);
    framework::NamedObjectList loaded;
    ASSERT_EQ(record.Load([&](storage::SerialArchive& ar) { loaded.Serialize(ar); },
                          ConfigRecord::kLoadCreating),
              kOk);
    ASSERT_EQ(loaded.Count(), 2);
    EXPECT_EQ(
        static_cast<framework::NamedObject*>(loaded.At(loaded.LastNode()))->PrimaryName().Str(),
        "TWO");
}
