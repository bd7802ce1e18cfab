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
constexpr size_t kMaxInput = 0x20000;

void FixDeviceHeader(Bytes& image) {
    if (image.size() < volume::kHeaderBytes) return;
    volume::PutU16(&image[0], volume::kDeviceMagic);
    volume::PutU16(&image[6], kId);
    volume::PutU16(&image[14], Crc16::Of(image.data(), 14));
}

void FixSystemChecksum(Bytes& image, size_t copyOffset) {
    if (copyOffset + 32 > image.size()) return;
    const volume::FsHeader h = volume::DecodeFsHeader(&image[copyOffset + volume::kFsHeaderOffset]);
    const size_t bytes =
        static_cast<size_t>(volume::SystemBlocksForMount(h.entries, h.blockSize, h.blocksPerCopy)) *
        h.blockSize;
    if (bytes < 32 || copyOffset + bytes > image.size()) return;
    volume::PutU16(&image[copyOffset + volume::kChecksumOffset],
                   volume::SystemAreaChecksum(&image[copyOffset], bytes));
}

std::unique_ptr<EPC_DOSFileStorageDevice> MakeDevice(MemoryStore& store, AMXSemaphore& board,
                                                     bool search) {
    return std::make_unique<EPC_DOSFileStorageDevice>(
        "CONFIG", kId, 40, "image", kVolumeBytes, board, search ? 7 : 0,
        search ? 0 : volume::kTwoCopies, 0, 128, &store);
}

void ReadEverything(FileSystem& fs, StorageDevice& device) {
    std::vector<uint8_t> chunk(4096);
    for (int i = 0; i < device.EntryCount(); ++i) {
        volume::DirEntry e;
        if (device.ReadEntry(i, e) != storage::kOk || !e.InUse()) continue;
        const EString path = EString("CONFIG/") +
                             EString(std::string_view(e.name, static_cast<size_t>(e.NameLength())));
        SerialArchive file(fs, path);
        if (file.Open(File::kRead) == storage::kOk) {
            for (int guard = 0; guard < 20000 && file.Read(chunk.data(), 4096) == 4096; ++guard) {
            }
            file.Seek(0, File::kFromStart);
            EString s;
            file.ReadString(s);
            file.ReadU32();
            file.Close();
        }
        NamedObjectList list;
        storage::LoadList(list, fs, path, 3);
    }
}

void WriteSome(FileSystem& fs, StorageDevice& device) {
    const std::vector<uint8_t> bytes(3000, 0xA5);
    SerialArchive fresh(fs, "CONFIG/fuzz new");
    if (fresh.Open(File::kWrite | File::kCreate, volume::kChecksummed) == storage::kOk) {
        static_cast<void>(fresh.Write(bytes.data(), static_cast<int>(bytes.size())));
        fresh.Close();
    }
    int updated = 0;
    for (int i = 0; i < device.EntryCount() && updated < 3; ++i) {
        volume::DirEntry e;
        if (device.ReadEntry(i, e) != storage::kOk || !e.InUse()) continue;
        const EString path = EString("CONFIG/") +
                             EString(std::string_view(e.name, static_cast<size_t>(e.NameLength())));
        const int modes[] = {File::kRead | File::kWrite | File::kStampOnClose, File::kAppend,
                             File::kWrite | File::kCreate};
        File f(fs, path);
        if (f.Open(modes[updated], volume::kChecksummed) == storage::kOk) {
            static_cast<void>(f.Write(bytes.data(), 200 + 700 * updated));
            f.Close();
        }
        ++updated;
    }
    File gone(fs, "CONFIG/*");
    gone.Remove();
}

} // namespace

int FuzzMountAndRead(const uint8_t* data, size_t size) {
    static const bool framework = (InitObjectFramework(97), true);
    (void)framework;
    if (size == 0) return storage::kInvalidArgument;
    const uint8_t control = data[0];
    const bool search = control & 0x01;
    Bytes image(data + 1, data + std::min(size, kMaxInput));
    if (!search && image.size() < kVolumeBytes && !image.empty()) image.resize(kVolumeBytes, 0);
    if (control & 0x02) FixDeviceHeader(image);
    if (control & 0x04) {
        FixSystemChecksum(image, 0);
        if (image.size() >= 16) {
            volume::DeviceHeader h;
            if (volume::DecodeDeviceHeader(image.data(), h))
                FixSystemChecksum(image, static_cast<size_t>(h.blockCount / 2) * h.blockSize);
        }
    }

    MemoryStore store;
    store.files["image"] = image;
    AMXSemaphore board("pcsm", AMXSemaphore::kResource);
    auto device = MakeDevice(store, board, search);
    const int status = device->Mount();
    if (status != storage::kOk) return status;
    FileSystem fs;
    fs.AddDevice(device.get());
    ReadEverything(fs, *device);
    if ((control & 0x08) && !search) {
        WriteSome(fs, *device);
        fs.RemoveDevice(device.get());
        device.reset(); // flushes into the store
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
