#include "storage/FileSystem.h"

#include "storage/StorageDevice.h"

namespace storage {

FileSystem::FileSystem() : semaphore_("fssm", framework::AMXSemaphore::kResource) {
    SetClassId(kClassId);
}

FileSystem::~FileSystem() {
    devices_.Clear();
}

void FileSystem::AddDevice(StorageDevice* device) {
    if (!device) return;
    FileSystemLock lock(*this);
    // A second add of the same device changes nothing, so one RemoveDevice undoes it.
    if (!devices_.FindNode(device)) devices_.Append(device);
}

void FileSystem::RemoveDevice(StorageDevice* device) {
    FileSystemLock lock(*this);
    devices_.RemoveItem(device);
}

StorageDevice* FileSystem::FindDevice(const framework::EString& name) {
    FileSystemLock lock(*this);
    for (framework::DoubleListNode* n = devices_.FirstNode(); n; n = n->next) {
        auto* device = static_cast<StorageDevice*>(n->item);
        if (device->PrimaryName() == name) return device; // device names compare caselessly
    }
    return nullptr;
}

int FileSystem::DeviceCount() {
    FileSystemLock lock(*this);
    return devices_.Count();
}

int FileSystem::FlushAll() {
    FileSystemLock lock(*this);
    int first = 0;
    for (framework::DoubleListNode* n = devices_.FirstNode(); n; n = n->next) {
        const int st = static_cast<StorageDevice*>(n->item)->FlushDevice();
        if (first == 0) first = st;
    }
    return first;
}

} // namespace storage
