#include "storage/StorageModule.h"

#include "platform/DebugOutput.h"
#include "platform/HostStore.h"
#include "storage/EPC_DOSFileStorageDevice.h"
#include "storage/FileSystem.h"
#include "storage/StorageNotices.h"
#include "storage/StorageStatus.h"

#include <memory>
#include <mutex>
#include <string>

namespace storage {

struct StorageModule {
    std::mutex mutex; // the devices while one is removed
    std::unique_ptr<FileSystem> fs;
    std::unique_ptr<StorageDevice> data;
    std::unique_ptr<StorageDevice> config;
    std::unique_ptr<StorageDevice> resource;
    bool dataInitialised = false;
    bool configInitialised = false;
};

namespace {

constinit framework::ModuleSlot<StorageModule> gSlot;

struct DeviceParams {
    const char* name;
    uint16_t id;
    int minEntries;
    framework::EString file;
    uint32_t size;
    int flags;
    uint16_t options;
    int blockSize;
};

std::unique_ptr<StorageDevice> MountDevice(const DeviceParams& params,
                                           framework::AMXSemaphore& board, FileSystem& fs,
                                           bool& initialised) {
    auto device = std::make_unique<EPC_DOSFileStorageDevice>(
        params.name, params.id, params.minEntries, params.file, params.size, board, params.flags,
        params.options, kFlushDelayMs, params.blockSize);
    const int st = device->Mount();
    initialised = st == kOk && device->InitialisedAtStart();
    if (st != kOk) {
        Notice(std::string(params.name) + ": " + params.file.c_str() + " not mounted (status " +
               std::to_string(st) + "); the instrument runs on its " +
               "defaults and keeps no changes there");
        return nullptr;
    }
    fs.AddDevice(device.get());
    return device;
}

// Each deletion flushes the device's host file.
void ReleaseDevices(StorageModule& m) {
    for (auto* device : {&m.data, &m.config, &m.resource}) {
        if (!*device) continue;
        if (m.fs) m.fs->RemoveDevice(device->get());
        device->reset();
    }
    m.fs.reset();
}

} // namespace

uint32_t DataDeviceSize(uint32_t dataSizeOption) {
    // The subtraction wraps for options below 0x20000, so the default of 0 becomes 0xFFFE0000 and
    // ends at the upper limit, 0x100000, not the lower. 0x50123 gives 0x30123, rounded down to
    // 0x30000; 0x30000 gives 0x10000, raised to 0x20000.
    uint32_t size = (dataSizeOption - 0x20000u) & ~0x3FFu;
    if (size < 0x20000u) size = 0x20000u;
    if (size > 0x100000u) size = 0x100000u;
    return size;
}

framework::ModuleSlot<StorageModule>& StorageSlot() {
    return gSlot;
}

int InitStorage(framework::ModuleOwner<StorageModule>& owner, const StorageOptions& options,
                framework::AMXSemaphore& boardSemaphore) {
    ShutdownStorage(owner); // a second start in the same process begins afresh
    auto made = std::make_unique<StorageModule>();
    StorageModule& m = *made;
    m.fs = std::make_unique<FileSystem>();
    bool initialised = false;
    m.data =
        MountDevice({"DATA", kDataId, 20, "data.bin", DataDeviceSize(options.dataSize), 2, 0, 1024},
                    boardSemaphore, *m.fs, initialised);
    m.dataInitialised = initialised;
    // Two devices on one host file would overwrite each other's volume.
    if (platform::HostFiles().SameFile("data.bin", options.configFileName.Str())) {
        platform::DebugOutput("CONFIG: the configuration file is the data file; left out\n");
        m.configInitialised = false;
    } else {
        m.config =
            MountDevice({"CONFIG", kConfigId, 40, options.configFileName, 0x8000, 2, 0x0002, 128},
                        boardSemaphore, *m.fs, initialised);
        m.configInitialised = initialised;
    }
    m.resource =
        MountDevice({"RESOURCE", kResourceId, 20, options.resourceFileName, 0x8000, 7, 0, 128},
                    boardSemaphore, *m.fs, initialised);
    const int mounted = (m.data ? 1 : 0) + (m.config ? 1 : 0) + (m.resource ? 1 : 0);
    owner.Install(std::move(made));
    return mounted;
}

FileSystem* FileSystemInstance() {
    StorageModule* m = gSlot.Get();
    return m ? m->fs.get() : nullptr;
}

StorageDevice* Device(const char* name) {
    FileSystem* fs = FileSystemInstance();
    return fs ? fs->FindDevice(name) : nullptr;
}

bool DataInitialised() {
    StorageModule* m = gSlot.Get();
    return m && m->dataInitialised;
}
bool ConfigInitialised() {
    StorageModule* m = gSlot.Get();
    return m && m->configInitialised;
}

void RemoveResourceDevice() {
    StorageModule* module = gSlot.Get();
    if (!module) return;
    StorageModule& m = *module;
    std::lock_guard<std::mutex> lock(m.mutex);
    if (!m.resource) return;
    if (m.fs) m.fs->RemoveDevice(m.resource.get());
    m.resource.reset();
}

void ShutdownStorage(framework::ModuleOwner<StorageModule>& owner) {
    StorageModule* m = owner.Get();
    if (!m) return;
    gSlot.ClearIf(m); // no new reader finds the devices while they go
    {
        std::lock_guard<std::mutex> lock(m->mutex);
        ReleaseDevices(*m);
    }
    owner.Reset();
}

} // namespace storage
