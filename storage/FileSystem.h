// FileSystem: the mounted storage devices by name and the semaphore "fssm"
// under which every directory, block-map and file operation runs.
#pragma once

#include "framework/AMXSemaphore.h"
#include "framework/DoubleList.h"
#include "framework/RootObject.h"

namespace storage {

class StorageDevice;

class FileSystem : public framework::RootObject {
public:
    static constexpr uint16_t kClassId = 6040;

    FileSystem();
    ~FileSystem() override;

    // The file system holds the devices; it neither owns nor deletes them.
    void AddDevice(StorageDevice* device);
    void RemoveDevice(StorageDevice* device);
    // Case-insensitive; null when no such device is held.
    StorageDevice* FindDevice(const framework::EString& name);
    int DeviceCount();
    // Under "fssm": makes every device's changes durable on the host.
    // Returns the first failure or 0.
    [[nodiscard]] int FlushAll();

    void Lock() { semaphore_.Acquire(); }
    void Unlock() { semaphore_.Release(); }
    framework::AMXSemaphore& Semaphore() { return semaphore_; }

private:
    framework::AMXSemaphore semaphore_;
    framework::DoubleList devices_;
};

// Holds "fssm" for a scope.
class FileSystemLock {
public:
    explicit FileSystemLock(FileSystem& fs) : fs_(fs) { fs_.Lock(); }
    ~FileSystemLock() { fs_.Unlock(); }
    FileSystemLock(const FileSystemLock&) = delete;
    FileSystemLock& operator=(const FileSystemLock&) = delete;

private:
    FileSystem& fs_;
};

} // namespace storage
