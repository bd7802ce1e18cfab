// Saving the factory configuration, the memory resets, and the boot's
// storage module.
#include "StorageTestSupport.h"

#include "framework/DateTime.h"
#include "framework/ObjectFramework.h"
#include "storage/ConfigRecord.h"
#include "storage/FactoryConfig.h"
#include "storage/FileSystem.h"
#include "storage/SerialArchive.h"
#include "storage/StorageModule.h"
#include "storage/StorageStatus.h"

#include <gtest/gtest.h>

using namespace storagetest;
using storage::kOk;

namespace {

// TearDown shuts the storage down before the members go: storage_ is declared first and so
// destroyed last, after the directory and the semaphore that its devices use.
class StorageModuleTest : public ::testing::Test {
protected:
    framework::ModuleOwner<storage::StorageModule> storage_{storage::StorageSlot()};
    void SetUp() override { framework::InitObjectFramework(97); }
    void TearDown() override {
        storage::ShutdownStorage(storage_);
        // A test's hook may hold references to its local variables, so it must not outlive the
        // test.
        storage::SetResetHook(nullptr);
    }

    // Restarts the storage and returns InitStorage's result, which the tests take as the number of
    // devices in use: 2 with both volumes, 3 with a resource file as well, 1 when the
    // configuration file is refused.
    int Start(const storage::StorageOptions& options = {}) {
        storage::ShutdownStorage(storage_);
        return storage::InitStorage(storage_, options, board);
    }

    // Needs a running storage: FileSystemInstance is null after a shutdown.
    static int Save(const char* path, uint32_t value) {
        storage::ConfigRecord record(*storage::FileSystemInstance(), path);
        return record.Save([=](storage::SerialArchive& ar) { ar.WriteU32(value); });
    }

    static uint32_t Load(const char* path) {
        // Stays 0 when no record is read, which is why the tests save nonzero values and read 0 as
        // gone.
        uint32_t value = 0;
        storage::ConfigRecord record(*storage::FileSystemInstance(), path);
        record.Load([&](storage::SerialArchive& ar) { value = ar.ReadU32(); });
        return value;
    }

    TempDir dir;
    framework::AMXSemaphore board{"pcsm", framework::AMXSemaphore::kResource};
};

} // namespace

TEST(StorageModule, DataSizeRule) {
    struct Case {
        uint32_t option, size;
    };
    // The expected sizes fit one rule: take 0x20000 off the option, round down to a multiple of
    // 0x400 and keep the result between 0x20000 and 0x100000. So 0x603FF becomes 0x403FF and then
    // 0x40000. The options listed below 0x20000 give the full 0x100000.
    const Case cases[] = {{0x40000, 0x20000}, {0x60000, 0x40000},   {0x603FF, 0x40000},
                          {0x60400, 0x40400}, {0x120000, 0x100000}, {0x200000, 0x100000},
                          {0x30000, 0x20000}, {0x1FFFF, 0x100000},  {0, 0x100000}};
    for (const Case& c : cases)
        EXPECT_EQ(storage::DataDeviceSize(c.option), c.size) << c.option;
}

TEST_F(StorageModuleTest, FirstStartMakesBothVolumesSecondStartFindsThem) {
    EXPECT_EQ(Start(), 2); // no resource file: "RESOURCE" is left out
    EXPECT_TRUE(storage::DataInitialised());
    EXPECT_TRUE(storage::ConfigInitialised());
    EXPECT_EQ(storage::Device("RESOURCE"), nullptr);
    ASSERT_NE(storage::Device("config"), nullptr);
    ASSERT_EQ(Save("CONFIG/N480 Vars-2", 1234), kOk);
    ASSERT_EQ(Save("DATA/N480 O3Csh-4", 99), kOk);
    // Shutting down first leaves the host files complete for the size checks, and the next Start
    // begins from them alone.
    storage::ShutdownStorage(storage_);
    EXPECT_EQ(storage::FileSystemInstance(), nullptr);
    EXPECT_EQ(ReadHostFile("config.bin").size(), 32768u);
    EXPECT_EQ(ReadHostFile("data.bin").size(), 2097152u);

    EXPECT_EQ(Start(), 2);
    EXPECT_FALSE(storage::DataInitialised());
    EXPECT_FALSE(storage::ConfigInitialised());
    EXPECT_EQ(Load("CONFIG/N480 Vars-2"), 1234u);
    EXPECT_EQ(Load("DATA/N480 O3Csh-4"), 99u);
}

TEST_F(StorageModuleTest, ResourceDeviceLivesUntilRemoved) {
    WriteHostFile("n480sim", BuildReadOnlyImage({{"Tables", Bytes(4, 0)}}));
    storage::StorageOptions options;
    options.resourceFileName = "n480sim";
    EXPECT_EQ(Start(options), 3);
    ASSERT_NE(storage::Device("RESOURCE"), nullptr);
    storage::RemoveResourceDevice();
    EXPECT_EQ(storage::Device("RESOURCE"), nullptr);
    EXPECT_NE(storage::Device("DATA"), nullptr);
}

TEST_F(StorageModuleTest, ConfigurationFileOtherThanTheDefault) {
    storage::StorageOptions options;
    options.configFileName = "other.cfg";
    EXPECT_EQ(Start(options), 2);
    EXPECT_EQ(ReadHostFile("other.cfg").size(), 32768u);
    // The data file given as the configuration file is not shared.
    options.configFileName = "data.bin";
    // Only the data volume starts, and its file keeps its size and is not turned into a
    // configuration volume.
    EXPECT_EQ(Start(options), 1);
    EXPECT_EQ(storage::Device("CONFIG"), nullptr);
    storage::ShutdownStorage(storage_);
    EXPECT_EQ(ReadHostFile("data.bin").size(), 2097152u);
}

TEST_F(StorageModuleTest, FactoryConfigurationComesBackAfterAConfigurationReset) {
    Start();
    storage::FileSystem& fs = *storage::FileSystemInstance();
    framework::DateTime date;
    EXPECT_FALSE(storage::FactorySaveDate(fs, date));
    ASSERT_EQ(Save("CONFIG/N480 Vars-2", 1), kOk);
    ASSERT_EQ(storage::SaveFactoryConfiguration(fs), kOk);
    ASSERT_TRUE(storage::FactorySaveDate(fs, date));
    const uint32_t saved = date.Seconds();
    // Together these two checks place the save within the last minute.
    EXPECT_LE(saved, framework::DateTime::Now().Seconds());
    EXPECT_GT(saved + 60, framework::DateTime::Now().Seconds());
    ASSERT_EQ(Save("CONFIG/N480 Vars-2", 2), kOk);
    // The data value shows that a configuration reset leaves the other volume alone.
    ASSERT_EQ(Save("DATA/N480 O3Csh-4", 3), kOk);

    int resets = 0;
    storage::SetResetHook([&] { ++resets; });
    EXPECT_EQ(storage::ResetMemory(fs, storage::MemoryReset::Config), kOk);
    EXPECT_EQ(resets, 1);
    Start();
    EXPECT_TRUE(storage::ConfigInitialised());
    EXPECT_FALSE(storage::DataInitialised());
    EXPECT_EQ(Load("CONFIG/N480 Vars-2"), 1u);
    EXPECT_EQ(Load("DATA/N480 O3Csh-4"), 3u);
    // Asks for the instance again, because Start replaced the one that fs refers to.
    ASSERT_TRUE(storage::FactorySaveDate(*storage::FileSystemInstance(), date));
    EXPECT_EQ(date.Seconds(), saved);
}

TEST_F(StorageModuleTest, MemoryResets) {
    struct Case {
        storage::MemoryReset which;
        bool dataInitialised, configInitialised;
        // 1 is the value in the factory copy, 2 the one saved after it, and 0 means that the
        // record is gone.
        uint32_t configValue; // after the next start
        uint32_t flags = 0;   // ResetStorage with these instead
    };
    using namespace storage::resetflag;
    const Case cases[] = {
        {storage::MemoryReset::Data, true, false, 2},
        {storage::MemoryReset::Config, false, true, 1},
        {storage::MemoryReset::DataAndConfig, true, true, 1},
        {storage::MemoryReset::EraseDataAndConfig, true, true, 0},    // factory copy gone too
        {storage::MemoryReset::Data, true, false, 2, kData | kErase}, // the data file only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.which));
        ::unlink("config.bin");
        ::unlink("data.bin");
        Start();
        ASSERT_EQ(Save("CONFIG/N480 Vars-2", 1), kOk);
        ASSERT_EQ(storage::SaveFactoryConfiguration(*storage::FileSystemInstance()), kOk);
        ASSERT_EQ(Save("CONFIG/N480 Vars-2", 2), kOk);
        ASSERT_EQ(Save("DATA/N480 O3Csh-4", 5), kOk);
        storage::FileSystem& fs = *storage::FileSystemInstance();
        EXPECT_EQ(c.flags ? storage::ResetStorage(fs, c.flags) : storage::ResetMemory(fs, c.which),
                  kOk);
        const bool erased = c.which == storage::MemoryReset::EraseDataAndConfig;
        EXPECT_EQ(HostFileExists("config.bin"), !erased);
        // The data file goes when either way of erasing covers it; the last case erases it alone
        // and the configuration keeps its value 2.
        EXPECT_EQ(HostFileExists("data.bin"), !erased && !(c.flags & kErase));
        Start();
        EXPECT_EQ(storage::DataInitialised(), c.dataInitialised);
        EXPECT_EQ(storage::ConfigInitialised(), c.configInitialised);
        EXPECT_EQ(Load("CONFIG/N480 Vars-2"), c.configValue);
        // The data volume has no second copy, so initialising it loses the record, while an
        // initialised configuration can fall back to its factory value.
        EXPECT_EQ(Load("DATA/N480 O3Csh-4"), c.dataInitialised ? 0u : 5u);
    }
}
