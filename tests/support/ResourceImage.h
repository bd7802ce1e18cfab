// The resource database the build produced, mounted read-only as
// "RESOURCE" in a file system of its own, for tests that load sections.
#pragma once

#include "framework/AMXSemaphore.h"
#include "storage/EPC_DOSFileStorageDevice.h"
#include "storage/FileSystem.h"

#include <memory>

namespace testsupport {

class ResourceImage {
public:
    // Searches `path` for the image; Mount() tells whether it was found.
    explicit ResourceImage(const char* path);
    ~ResourceImage();
    ResourceImage(const ResourceImage&) = delete;
    ResourceImage& operator=(const ResourceImage&) = delete;

    // Status of mounting the image (0: mounted and in the file system).
    int Mount();
    storage::FileSystem& Fs() { return fs_; }
    storage::StorageDevice* Device() { return device_.get(); }

private:
    framework::AMXSemaphore board_{"pcsm", framework::AMXSemaphore::kResource};
    storage::FileSystem fs_;
    std::unique_ptr<storage::EPC_DOSFileStorageDevice> device_;
};

} // namespace testsupport
