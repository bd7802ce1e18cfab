#include "storage/FactoryConfig.h"

#include "framework/DateTime.h"
#include "storage/FileSystem.h"
#include "storage/SerialArchive.h"
#include "storage/StorageDevice.h"
#include "storage/StorageStatus.h"
#include "storage/VolumeFormat.h"

#include <mutex>

namespace storage {

const char kFactoryMarkerPath[] = "CONFIG/N480 FctCfg-1";

namespace {

struct ResetHook {
    std::mutex mutex;
    std::function<void()> hook;
};

ResetHook& GetResetHook() {
    static ResetHook instance;
    return instance;
}

int Invalidate(FileSystem& fs, const char* name, bool erase) {
    FileSystemLock lock(fs);
    StorageDevice* device = fs.FindDevice(name);
    return device ? device->Invalidate(erase) : kNoDevice;
}

} // namespace

int SaveFactoryConfiguration(FileSystem& fs) {
    File marker(fs, kFactoryMarkerPath);
    int st = marker.Open(File::kWrite | File::kCreate, volume::kChecksummed);
    // Closing commits the marker before the copy is made, so the factory copy includes the record
    // that dates it.
    if (st == kOk) st = marker.Close();
    if (st != kOk) return st;
    FileSystemLock lock(fs);
    StorageDevice* config = fs.FindDevice("CONFIG");
    return config ? config->SaveFactoryCopy() : kNoDevice;
}

bool FactorySaveDate(FileSystem& fs, framework::DateTime& date) {
    File marker(fs, kFactoryMarkerPath);
    if (marker.Open(File::kRead) != kOk) return false;
    const uint32_t stamp = marker.TimeStamp();
    marker.Close();
    return date.FromSeconds(stamp);
}

int ResetStorage(FileSystem& fs, uint32_t flags) {
    int st = kOk;
    const bool erase = (flags & resetflag::kErase) != 0;
    if (flags & resetflag::kData) st = Invalidate(fs, "DATA", erase);
    if (flags & resetflag::kConfig) {
        const int cst = Invalidate(fs, "CONFIG", erase);
        if (st == kOk) st = cst;
    }
    return st;
}

int ResetMemory(FileSystem& fs, MemoryReset which) {
    uint32_t flags = 0;
    if (which != MemoryReset::Config) flags |= resetflag::kData;
    if (which != MemoryReset::Data) flags |= resetflag::kConfig;
    if (which == MemoryReset::EraseDataAndConfig) flags |= resetflag::kErase;
    const int st = ResetStorage(fs, flags);
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> lock(GetResetHook().mutex);
        hook = GetResetHook().hook;
    }
    if (hook) hook();
    return st;
}

void SetResetHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(GetResetHook().mutex);
    GetResetHook().hook = std::move(hook);
}

namespace {

ResetHook& PendingSaveHook() {
    static ResetHook instance;
    return instance;
}

} // namespace

void SetPendingSaveHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(PendingSaveHook().mutex);
    PendingSaveHook().hook = std::move(hook);
}

// The owners' saves take their own semaphores before "fssm", so they run
// before the lock is taken for the flush.
int SaveAll(FileSystem& fs) {
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> lock(PendingSaveHook().mutex);
        hook = PendingSaveHook().hook;
    }
    if (hook) hook();
    return fs.FlushAll();
}

} // namespace storage
