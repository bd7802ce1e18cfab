/*
 * Turns arbitrary bytes into a volume image, mounts it from memory and drives the storage code
 * over whatever it finds. The first input byte selects the mode and the rest is the image, which
 * can have its header and checksums repaired so that mutated content gets past the mount checks.
 * After a successful mount every readable entry in use is read; a writing run then changes files,
 * destroys the device to flush it, and mounts and reads the result again. A device is taken out of
 * the file system before it is destroyed.
 */
#include "StorageFuzzEntry.h"

#include "MemoryStore.h"

#include "framework/AMXSemaphore.h"
#include "framework/Crc16.h"
#include "framework/NamedObjectList.h"
#include "framework/ObjectFramework.h"
#include "storage/EPC_DOSFileStorageDevice.h"
#include "storage/FileSystem.h"
#include "storage/LoadList.h"
#include "storage/SerialArchive.h"
#include "storage/StorageStatus.h"

#include <algorithm>
#include <memory>

namespace storagetest {

namespace {

constexpr uint16_t kId = 4886;
constexpr size_t kVolumeBytes = 0x8000;
// Counts the control byte too, so an image is at most 131071 bytes.
constexpr size_t kMaxInput = 0x20000;

// Leaves the geometry fields as the input has them, so odd block sizes and counts still reach the
// mount. The checksum is written last because it covers the magic and the ID.
void FixDeviceHeader(Bytes& image) {
    if (image.size() < storage::volume::kHeaderBytes) return;
    storage::volume::PutU16(&image[0], storage::volume::kDeviceMagic);
    storage::volume::PutU16(&image[6], kId);
    storage::volume::PutU16(&image[14], framework::Crc16::Of(image.data(), 14));
}

// Recomputes the checksum of the system area that starts at copyOffset. Its length comes from the
// copy's own header, which may hold any values, so the result is checked against the image before
// a byte of it is summed.
void FixSystemChecksum(Bytes& image, size_t copyOffset) {
    if (copyOffset + 32 > image.size()) return;
    const storage::volume::FsHeader h =
        storage::volume::DecodeFsHeader(&image[copyOffset + storage::volume::kFsHeaderOffset]);
    const size_t bytes = static_cast<size_t>(storage::volume::SystemBlocksForMount(
                             h.entries, h.blockSize, h.blocksPerCopy)) *
                         h.blockSize;
    if (bytes < 32 || copyOffset + bytes > image.size()) return;
    storage::volume::PutU16(&image[copyOffset + storage::volume::kChecksumOffset],
                            storage::volume::SystemAreaChecksum(&image[copyOffset], bytes));
}

// Search mode takes a single-copy volume found within the file; otherwise the volume has two
// copies and a fixed size of 32768 bytes.
std::unique_ptr<storage::EPC_DOSFileStorageDevice>
MakeDevice(MemoryStore& store, framework::AMXSemaphore& board, bool search) {
    return std::make_unique<storage::EPC_DOSFileStorageDevice>(
        "CONFIG", kId, 40, "image", kVolumeBytes, board, search ? 7 : 0,
        search ? 0 : storage::volume::kTwoCopies, 0, 128, &store);
}

void ReadEverything(storage::FileSystem& fs, storage::StorageDevice& device) {
    std::vector<uint8_t> chunk(4096);
    for (int i = 0; i < device.EntryCount(); ++i) {
        storage::volume::DirEntry e;
        if (device.ReadEntry(i, e) != storage::kOk || !e.InUse()) continue;
        const framework::EString path =
            framework::EString("CONFIG/") +
            framework::EString(std::string_view(e.name, static_cast<size_t>(e.NameLength())));
        storage::SerialArchive file(fs, path);
        if (file.Open(storage::File::kRead) == storage::kOk) {
            // Stops at the first read that is not a full chunk. The guard ends it after 20000
            // chunks, about 82 million bytes, should a damaged file never seem to end.
            for (int guard = 0; guard < 20000 && file.Read(chunk.data(), 4096) == 4096; ++guard) {
            }
            // Back to the start, to parse the same bytes as archive fields. The values are
            // dropped, since only the parsing matters here.
            file.Seek(0, storage::File::kFromStart);
            framework::EString s;
            file.ReadString(s);
            file.ReadU32();
            file.Close();
        }
        framework::NamedObjectList list;
        storage::LoadList(list, fs, path, 3);
    }
}

// Creates one file, then writes to up to three entries, each with a different open mode and 200,
// 900 and 1600 bytes in turn, all within the 3000-byte buffer.
void WriteSome(storage::FileSystem& fs, storage::StorageDevice& device) {
    const std::vector<uint8_t> bytes(3000, 0xA5);
    storage::SerialArchive fresh(fs, "CONFIG/fuzz new");
    if (fresh.Open(storage::File::kWrite | storage::File::kCreate, storage::volume::kChecksummed) ==
        storage::kOk) {
        static_cast<void>(fresh.Write(bytes.data(), static_cast<int>(bytes.size())));
        fresh.Close();
    }
    int updated = 0;
    for (int i = 0; i < device.EntryCount() && updated < 3; ++i) {
        storage::volume::DirEntry e;
        if (device.ReadEntry(i, e) != storage::kOk || !e.InUse()) continue;
        const framework::EString path =
            framework::EString("CONFIG/") +
            framework::EString(std::string_view(e.name, static_cast<size_t>(e.NameLength())));
        const int modes[] = {
            storage::File::kRead | storage::File::kWrite | storage::File::kStampOnClose,
            storage::File::kAppend, storage::File::kWrite | storage::File::kCreate};
        storage::File f(fs, path);
        if (f.Open(modes[updated], storage::volume::kChecksummed) == storage::kOk) {
            static_cast<void>(f.Write(bytes.data(), 200 + 700 * updated));
            f.Close();
        }
        // Counts entries whose open failed too, so each mode is tried on one entry and the index
        // stays below 3.
        ++updated;
    }
    storage::File gone(fs, "CONFIG/*");
    gone.Remove();
}

} // namespace

// Bit 0 of the control byte selects search mode, bit 1 repairs the device header, bit 2 the system
// checksums, and bit 3 adds the writing pass, which search mode skips. The status returned is that
// of the first mount, whatever the remount gives.
int FuzzMountAndRead(const uint8_t* data, size_t size) {
    // The static initialiser runs the framework setup once per process, however often the entry is
    // called.
    static const bool framework = (framework::InitObjectFramework(97), true);
    (void)framework;
    if (size == 0) return storage::kInvalidArgument;
    const uint8_t control = data[0];
    const bool search = control & 0x01;
    Bytes image(data + 1, data + std::min(size, kMaxInput));
    // Short images are padded to the full volume, except that an empty one stays empty, so that
    // case is mounted too.
    if (!search && image.size() < kVolumeBytes && !image.empty()) image.resize(kVolumeBytes, 0);
    if (control & 0x02) FixDeviceHeader(image);
    if (control & 0x04) {
        FixSystemChecksum(image, 0);
        if (image.size() >= 16) {
            storage::volume::DeviceHeader h;
            if (storage::volume::DecodeDeviceHeader(image.data(), h))
                FixSystemChecksum(image, static_cast<size_t>(h.blockCount / 2) * h.blockSize);
        }
    }

    MemoryStore store;
    store.files["image"] = image;
    framework::AMXSemaphore board("pcsm", framework::AMXSemaphore::kResource);
    auto device = MakeDevice(store, board, search);
    const int status = device->Mount();
    if (status != storage::kOk) return status;
    storage::FileSystem fs;
    fs.AddDevice(device.get());
    ReadEverything(fs, *device);
    if ((control & 0x08) && !search) {
        WriteSome(fs, *device);
        fs.RemoveDevice(device.get());
        device.reset(); // flushes into the store
        // The new device knows only the flushed bytes, so the second reading checks what the
        // writes left in the store.
        device = MakeDevice(store, board, false);
        if (device->Mount() == storage::kOk) {
            fs.AddDevice(device.get());
            ReadEverything(fs, *device);
        }
    }
    if (device) fs.RemoveDevice(device.get());
    return status;
}

} // namespace storagetest
