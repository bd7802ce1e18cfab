/*
 * Saves and loads one owner's record through a SerialArchive that is created on first use and kept
 * until the path changes. Save and Load open the archive, set its mode, hand it to the caller's
 * body and close it, reporting the outcome as a status. A load that meets a bad checksum has the
 * volume copied aside first, and a save that finds no room may delete records left under other
 * keys.
 */
#include "storage/ConfigRecord.h"

#include "storage/FileSystem.h"
#include "storage/RecordName.h"
#include "storage/SerialArchive.h"
#include "storage/StorageDevice.h"
#include "storage/StorageStatus.h"

namespace storage {

namespace {

constexpr int kUpdateMode = File::kRead | File::kWrite | File::kStampOnClose; // 0x13
constexpr int kCreateMode = File::kRead | File::kWrite | File::kCreate;       // 0x0B

framework::EString FileNameOf(const framework::EString& path) {
    const int slash = path.FindFirst('/');
    return slash < 0 ? framework::EString() : path.Mid(slash + 1);
}

} // namespace

ConfigRecord::ConfigRecord(FileSystem& fs, const framework::EString& path) : fs_(fs), path_(path) {}

// Defined here because unique_ptr needs the complete SerialArchive type to delete it, and the
// header only declares that class.
ConfigRecord::~ConfigRecord() = default;

void ConfigRecord::SetPath(const framework::EString& path) {
    if (path == path_) return;
    path_ = path;
    // The archive was made for the old path; Archive() makes one for the new path on its next use.
    archive_.reset();
}

SerialArchive& ConfigRecord::Archive() {
    if (!archive_) archive_ = std::make_unique<SerialArchive>(fs_, path_);
    return *archive_;
}

int ConfigRecord::SaveOnce(const Body& body, int archiveMode) {
    SerialArchive& archive = Archive();
    int st = archive.Open(kUpdateMode);
    if (st == kFileNotFound) st = archive.Open(kCreateMode, volume::kChecksummed);
    if (st != kOk) return st;
    archive.SetMode(archiveMode);
    body(archive);
    return archive.Close();
}

int ConfigRecord::Save(const Body& body, int archiveMode) {
    int st = SaveOnce(body, archiveMode);
    // The second try runs the body again from its start, so a body must be repeatable. Without a
    // successful deletion the first status stands.
    if ((st == kVolumeFull || st == kDirectoryFull) && HasKeySuffix(FileNameOf(path_)) &&
        RemoveStaleKeyedRecords(fs_, path_) > 0)
        st = SaveOnce(body, archiveMode);
    return st;
}

int ConfigRecord::Load(const Body& body, int archiveMode) {
    SerialArchive& archive = Archive();
    int st = archive.Open(File::kRead);
    if (st != kOk) return st;
    if (archive.ChecksumMismatch()) {
        archive.Close();
        KeepDamagedRecord(fs_, path_);
        return kFormatError;
    }
    archive.SetMode(archiveMode);
    body(archive);
    // The body has already run by now, so a kFormatError from here can leave the owner with partly
    // loaded values.
    const bool shortRead = archive.HasError();
    archive.Close();
    return shortRead ? kFormatError : kOk;
}

void KeepDamagedRecord(FileSystem& fs, const framework::EString& path) {
    const int slash = path.FindFirst('/');
    if (slash < 0) return;
    StorageDevice* device = fs.FindDevice(path.Left(slash));
    if (device)
        device->KeepDamagedCopy(std::string("record \"") + path.c_str() +
                                "\" failed its check and starts from its defaults");
}

int RemoveStaleKeyedRecords(FileSystem& fs, const framework::EString& path) {
    const int slash = path.FindFirst('/');
    const framework::EString name = FileNameOf(path);
    if (slash < 0 || !HasKeySuffix(name)) return 0;
    const framework::EString prefix = name.Left(name.Length() - 4);
    FileSystemLock lock(fs);
    StorageDevice* device = fs.FindDevice(path.Left(slash));
    if (!device || !device->IsMounted() || device->IsReadOnlyVolume()) return 0;
    int removed = 0;
    device->BeginUpdate();
    for (int i = 0; i < device->EntryCount(); ++i) {
        const uint16_t attributes = device->TableAttributes(i);
        if (!(attributes & volume::kInUse) ||
            (attributes & (volume::kOpenMark | volume::kReadOnlyFile)))
            continue;
        volume::DirEntry entry;
        if (device->ReadEntry(i, entry) != kOk) continue;
        const framework::EString other(
            std::string_view(entry.name, static_cast<size_t>(entry.NameLength())));
        // The last four characters are the key: for "N480 SRC-0A1B" the prefix is "N480 SRC-", so
        // "N480 SRC-77F0" is deleted, while the record itself and names of another length or
        // prefix stay.
        if (other.Length() != name.Length() || other.Left(prefix.Length()) != prefix ||
            !HasKeySuffix(other) || other == name)
            continue;
        if (device->DeleteEntry(i) == kOk) ++removed;
    }
    device->EndUpdate();
    return removed;
}

} // namespace storage
