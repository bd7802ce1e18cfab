// The flush timer: idle volumes reach the host after the flush delay, and
// never while a file is open for writing (on the manual clock).
#include "StorageTestSupport.h"

#include "framework/Kernel.h"
#include "platform/Clock.h"
#include "storage/File.h"
#include "storage/FileSystem.h"
#include "storage/StorageStatus.h"

#include <gtest/gtest.h>

using namespace storagetest;
using storage::kOk;

namespace {

constexpr uint32_t kDelayMs = 1000; // the volumes' flush delay
constexpr int kPatienceMs = 5000;

class FlushTimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ResetClockForTests();
        platform::UseManualClock();
        framework::kernel::InitKernel();
        device = MakeDevice(kConfigVolume, "config.bin", board, &store,
                            storage::EPC_DOSFileStorageDevice::kFlushAfterDelay, kDelayMs);
        ASSERT_TRUE(device->HasFlushTimer());
        ASSERT_EQ(device->Mount(), kOk);
        fs.AddDevice(device.get());
        flushes = store.replacements;
    }
    void TearDown() override {
        fs.RemoveDevice(device.get());
        device.reset();
        framework::kernel::StopKernel(0);
        framework::kernel::ShutdownKernel();
        platform::ResetClockForTests();
    }

    framework::AMXSemaphore board{"pcsm", framework::AMXSemaphore::kResource};
    MemoryStore store;
    std::unique_ptr<storage::EPC_DOSFileStorageDevice> device;
    storage::FileSystem fs;
    int flushes = 0;
};

} // namespace

TEST_F(FlushTimerTest, ChangesReachTheHostAfterTheDelayOnlyOnceTheFileIsClosed) {
    storage::File f(fs, "CONFIG/N480 Vars-2");
    ASSERT_EQ(f.Open(storage::File::kWrite | storage::File::kCreate, storage::volume::kChecksummed),
              kOk);
    ASSERT_EQ(f.Write("abc", 3), 3);
    // Open for writing: several delays pass without a flush.
    EXPECT_FALSE(store.WaitForReplacements(flushes + 1, 5 * kDelayMs));
    EXPECT_TRUE(device->Dirty());
    ASSERT_EQ(f.Close(), kOk);
    EXPECT_TRUE(store.WaitForReplacements(flushes + 1, kPatienceMs));
    EXPECT_FALSE(device->Dirty());

    // What reached the host mounts with the file in it.
    MemoryStore copy;
    copy.files = store.files;
    auto again = MakeDevice(kConfigVolume, "config.bin", board, &copy);
    ASSERT_EQ(again->Mount(), kOk);
    EXPECT_GE(again->FindEntry(0, "N480 Vars-2"), 0);
}
