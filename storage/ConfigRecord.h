// ConfigRecord: one owner's stored record (a checksummed file on "CONFIG" or
// "DATA") with the save and load steps every owner follows.
#pragma once

#include "framework/EString.h"

#include <functional>
#include <memory>

namespace storage {

class FileSystem;
class SerialArchive;

class ConfigRecord {
public:
    using Body = std::function<void(SerialArchive& archive)>;

    // Archive modes of saving and loading.
    static constexpr int kStore = 1;         // store
    static constexpr int kStoreCreating = 3; // store a list read back with creation
    static constexpr int kLoadInPlace = 0;   // members exist, read in list order
    static constexpr int kLoadCreating = 2;  // members are created from their class ids

    ConfigRecord(FileSystem& fs, const framework::EString& path);
    ~ConfigRecord();
    ConfigRecord(const ConfigRecord&) = delete;
    ConfigRecord& operator=(const ConfigRecord&) = delete;

    const framework::EString& Path() const { return path_; }
    // A new name (a key that changed with the definitions).
    void SetPath(const framework::EString& path);

    // Opens the record for update (mode 0x13), or creates it (0x0B with
    // attribute 0x40) when missing, lets `body` write it and closes it.
    // A keyed record that finds no room first removes stale records of its
    // own name with other keys and tries once more. Returns the status;
    // on failure the previous record stays as it was.
    [[nodiscard]] int Save(const Body& body, int archiveMode = kStore);
    // Opens the record for reading; when it exists and its data checksum
    // matches, lets `body` read it. Returns 0 when the body ran and read
    // no further than the record, else the status (7 missing, 8 damaged).
    int Load(const Body& body, int archiveMode = kLoadInPlace);

    // The record's archive, created on first use.
    SerialArchive& Archive();

private:
    int SaveOnce(const Body& body, int archiveMode);

    FileSystem& fs_;
    framework::EString path_;
    std::unique_ptr<SerialArchive> archive_;
};

// A record at `path` failed its data check: the volume as it stands (with
// the damaged record) is kept beside its host file before a save can
// overwrite the record, and the event is reported.
void KeepDamagedRecord(FileSystem& fs, const framework::EString& path);

// Deletes the records of the same volume and name as `path` ("N480 SRC-")
// whose key differs; files open elsewhere are kept. Returns the count.
int RemoveStaleKeyedRecords(FileSystem& fs, const framework::EString& path);

} // namespace storage
