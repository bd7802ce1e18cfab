// Helpers of the storage tests: a fresh temporary working directory, host
// file access, an in-memory host store, volume geometry of the system's
// devices, and a builder of read-only images with sections.
#pragma once

#include "framework/AMXSemaphore.h"
#include "storage/EPC_DOSFileStorageDevice.h"
#include "storage/HostStore.h"
#include "storage/VolumeFormat.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace storagetest {

using Bytes = std::vector<uint8_t>;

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

// A host store in memory; optionally refuses replacements.
class MemoryStore : public storage::HostStore {
public:
    Kind Probe(const std::string& path, uint64_t& size) override;
    bool CanWrite(const std::string& path) override;
    long ReadAt(const std::string& path, uint64_t offset, void* buffer, size_t length) override;
    bool ReplaceAtomically(const std::string& path, const void* data, size_t size) override;
    bool Remove(const std::string& path) override;
    bool RenameAside(const std::string& path, const std::string& tag,
                     std::string& newPath) override;
    bool SameFile(const std::string& a, const std::string& b) override;

    std::map<std::string, Bytes> files;
    bool refuseReplace = false;
    int replacements = 0;
};

// The system's volumes: (name, ID, minimum entries, size, options, block size).
struct DeviceSpec {
    const char* name;
    uint16_t id;
    int minEntries;
    uint32_t size;
    uint16_t options;
    int blockSize;
};
extern const DeviceSpec kConfigSpec;
extern const DeviceSpec kDataSpec;

// A device on `file` with the spec's parameters, no flush timer.
std::unique_ptr<EPC_DOSFileStorageDevice> MakeDevice(const DeviceSpec& spec,
                                                     const std::string& file,
                                                     AMXSemaphore& board,
                                                     storage::HostStore* store = nullptr,
                                                     int flags = 0, uint32_t flushDelayMs = 0);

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
