#include "settings/ConfigValueStore.h"

#include "storage/SerialArchive.h"

namespace settings {

ConfigValueStore::ConfigValueStore(storage::FileSystem& fs, const framework::EString& path)
    : record_(fs, path) {}

bool ConfigValueStore::Read(std::vector<uint8_t>& bytes) {
    bool sound = false;
    const int status = record_.Load([&](storage::SerialArchive& archive) {
        const uint32_t size = archive.Size();
        if (size > kMaxRecordSize) return;
        bytes.resize(size);
        sound = archive.ReadBytes(bytes.data(), static_cast<int>(size)) == static_cast<int>(size);
    });
    return status == 0 && sound;
}

bool ConfigValueStore::Write(const std::vector<uint8_t>& bytes) {
    const int status = record_.Save([&](storage::SerialArchive& archive) {
        archive.WriteBytes(bytes.data(), static_cast<int>(bytes.size()));
    });
    return status == 0;
}

} // namespace settings
