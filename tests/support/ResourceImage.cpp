/*
 * Mounts a read-only image device and enters it into the file system only when the mount succeeds.
 */
#include "tests/support/ResourceImage.h"

namespace testsupport {

ResourceImage::ResourceImage(const char* path)
    : device_(std::make_unique<storage::EPC_DOSFileStorageDevice>(
          "RESOURCE", 49856, 20, framework::EString(path), 0x8000, board_,
          storage::EPC_DOSFileStorageDevice::kReadOnly |
              storage::EPC_DOSFileStorageDevice::kSearchImage,
          0, 0, 128)) {}

ResourceImage::~ResourceImage() {
    // Members die in reverse order, device_ before fs_, so fs_ must drop its pointer here.
    fs_.RemoveDevice(device_.get());
}

int ResourceImage::Mount() {
    const int status = device_->Mount();
    if (status == 0) fs_.AddDevice(device_.get());
    return status;
}

} // namespace testsupport
