// Helpers of the storage tests: a fresh temporary working directory, host
// file access, an in-memory host store, volume geometry of the system's
// devices, and a builder of read-only images with sections.
#pragma once

#include "MemoryStore.h"
#include "framework/AMXSemaphore.h"
#include "storage/EPC_DOSFileStorageDevice.h"
#include "storage/VolumeFormat.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace storagetest {

// Creates a fresh directory and makes it the working directory for the
// object's lifetime.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
    std::string previous_;
};

Bytes ReadHostFile(const std::string& path);
void WriteHostFile(const std::string& path, const Bytes& bytes);
bool HostFileExists(const std::string& path);
std::vector<std::string> DirectoryNames(const std::string& path);

// The system's volumes: (name, ID, minimum entries, size, options, block size).
struct DeviceParams {
    const char* name;
    uint16_t id;
    int minEntries;
    uint32_t size;
    uint16_t options;
    int blockSize;
};
extern const DeviceParams kConfigVolume;
extern const DeviceParams kDataVolume;

// A device on `file` with those parameters, no flush timer.
std::unique_ptr<storage::EPC_DOSFileStorageDevice>
MakeDevice(const DeviceParams& params, const std::string& file, framework::AMXSemaphore& board,
           platform::HostStore* store = nullptr, int flags = 0, uint32_t flushDelayMs = 0);

// Recomputes the system-area checksum of one copy of an image.
void FixSystemChecksum(Bytes& image, int blockSize, int copyBase);

// A read-only volume (the layout of the resource database) with one
// checksummed, read-only file per section, data in consecutive blocks.
struct Section {
    std::string name;
    Bytes data;
};
Bytes BuildReadOnlyImage(const std::vector<Section>& sections, uint16_t deviceId = 49856,
                         int blockSize = 128, int blockCount = 384, int entries = 23);

// A stored NamedObjectList image (list class id, count, members).
Bytes NamedListImage(const std::vector<std::pair<uint16_t, std::string>>& members);

} // namespace storagetest
