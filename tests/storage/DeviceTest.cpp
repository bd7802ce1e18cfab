// Volumes in host files: creation, mounting, restoring, formatting, keeping
// unusable files aside, and the bounds of every block access.
#include "StorageTestSupport.h"

#include "storage/File.h"
#include "storage/FileSystem.h"
#include "storage/StorageStatus.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace storagetest;
using namespace storage::volume;

namespace {

// A test restarts the storage by letting one device go out of scope and mounting the same file
// name again. WriteFile and ReadFile put the device into a FileSystem that lives for one call, so
// no open file outlasts them.
class DeviceTest : public ::testing::Test {
protected:
    TempDir dir;
    framework::AMXSemaphore board{"pcsm", framework::AMXSemaphore::kResource};

    std::unique_ptr<storage::EPC_DOSFileStorageDevice>
    MountConfig(const std::string& file = "config.bin") {
        auto device = MakeDevice(kConfigVolume, file, board);
        // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and
        // this function must return the device.
        EXPECT_EQ(device->Mount(), storage::kOk);
        return device;
    }

    // Writes one file with the given bytes on a mounted device.
    void WriteFile(storage::StorageDevice& device, const char* path, const Bytes& bytes) {
        storage::FileSystem fs;
        fs.AddDevice(&device);
        storage::File f(fs, path);
        ASSERT_EQ(f.Open(storage::File::kWrite | storage::File::kCreate, kChecksummed),
                  storage::kOk);
        ASSERT_EQ(f.Write(bytes.data(), static_cast<int>(bytes.size())),
                  static_cast<int>(bytes.size()));
        ASSERT_EQ(f.Close(), storage::kOk);
        fs.RemoveDevice(&device);
    }

    Bytes ReadFile(storage::StorageDevice& device, const char* path, int* status = nullptr) {
        storage::FileSystem fs;
        fs.AddDevice(&device);
        storage::File f(fs, path);
        // More than the 32768 bytes of the whole configuration volume, so one Read can take in a
        // complete file there.
        Bytes out(70000);
        int st = f.Open(storage::File::kRead);
        int n = st == storage::kOk ? f.Read(out.data(), static_cast<int>(out.size())) : 0;
        // The checksum verdict outranks the file's own status; a failed Open keeps its status and
        // yields no bytes.
        if (st == storage::kOk) st = f.ChecksumMismatch() ? storage::kFormatError : f.Status();
        if (status) *status = st;
        out.resize(static_cast<size_t>(n));
        fs.RemoveDevice(&device);
        return out;
    }
};

FsHeader FsHeaderAt(const Bytes& image, size_t offset) {
    return DecodeFsHeader(image.data() + offset + kFsHeaderOffset);
}

// Checks a freshly formatted copy: the header fields, the checksum over the system blocks, and the
// block map. The image must hold the whole system area of that copy.
void ExpectFormatted(const Bytes& image, size_t copyOffset, int b, int m, int e, uint16_t options) {
    const FsHeader h = FsHeaderAt(image, copyOffset);
    EXPECT_EQ(h.magic, kFileSystemMagic);
    EXPECT_EQ(h.blockSize, b);
    EXPECT_EQ(h.blocksPerCopy, m);
    EXPECT_EQ(h.entries, e);
    // Blocks below s hold the system area and the rest are free: s is 13 on the configuration
    // volume, so 13 * 128 = 1664 bytes are checksummed.
    const int s = SystemBlocksForMount(e, b, m);
    EXPECT_EQ(h.firstFree, s);
    EXPECT_EQ(h.lastFree, m - 1);
    EXPECT_EQ(h.options, options);
    EXPECT_EQ(h.checksum,
              SystemAreaChecksum(image.data() + copyOffset, static_cast<size_t>(s) * b));
    const uint8_t* map = image.data() + copyOffset + BlockMapOffset(e);
    // Each link takes two bytes. With s = 13 and m = 128, block 13 links to 14 and so on up to 126
    // to 127; the system blocks and the last free block hold 0.
    for (int k = 0; k < m; ++k)
        ASSERT_EQ(GetU16(map + 2 * k), k >= s && k < m - 1 ? k + 1 : 0) << "link of block " << k;
}

} // namespace

TEST_F(DeviceTest, FirstStartCreatesAndFormatsBothVolumesSecondStartFindsThem) {
    // Both devices are destroyed at the end of each pass, so the second pass mounts what the first
    // left in the host files.
    for (int start = 0; start < 2; ++start) {
        auto config = MakeDevice(kConfigVolume, "config.bin", board);
        auto data = MakeDevice(kDataVolume, "data.bin", board);
        ASSERT_EQ(config->Mount(), storage::kOk);
        ASSERT_EQ(data->Mount(), storage::kOk);
        EXPECT_EQ(config->InitialisedAtStart(), start == 0);
        EXPECT_EQ(data->InitialisedAtStart(), start == 0);
        EXPECT_EQ(config->BlockCount(), 256);
        // Half of the 256 blocks, because this volume carries a working copy and a factory copy of
        // 16384 bytes each.
        EXPECT_EQ(config->BlocksPerCopy(), 128);
        EXPECT_EQ(config->SystemBlocks(), 13);
        EXPECT_EQ(config->EntryCount(), 43);
        EXPECT_EQ(data->BlockCount(), 2048);
        EXPECT_EQ(data->SystemBlocks(), 5);
        EXPECT_EQ(data->EntryCount(), 31);
    }
    const Bytes config = ReadHostFile("config.bin");
    ASSERT_EQ(config.size(), 32768u);
    const Bytes configHeader = {0x84, 0xEB, 0x80, 0x00, 0x00, 0x01, 0x16, 0x13};
    EXPECT_TRUE(std::equal(configHeader.begin(), configHeader.end(), config.begin()));
    DeviceHeader dh;
    ASSERT_TRUE(DecodeDeviceHeader(config.data(), dh));
    EXPECT_TRUE(std::all_of(config.begin() + 8, config.begin() + 14, [](uint8_t b) { return !b; }));
    ExpectFormatted(config, 0, 128, 128, 43, kTwoCopies);
    // Only copy 0 is formatted; the factory copy stays empty until saved.
    EXPECT_TRUE(
        std::all_of(config.begin() + 128 * 128, config.end(), [](uint8_t b) { return !b; }));

    const Bytes data = ReadHostFile("data.bin");
    ASSERT_EQ(data.size(), 2097152u);
    ASSERT_TRUE(DecodeDeviceHeader(data.data(), dh));
    EXPECT_EQ(dh.blockSize, 1024);
    EXPECT_EQ(dh.blockCount, 2048);
    EXPECT_EQ(dh.deviceId, 18681);
    ExpectFormatted(data, 0, 1024, 2048, 31, 0);
}

TEST_F(DeviceTest, ZeroedFileSystemHeaderRestoresTheFactoryCopyOrFormats) {
    {
        auto config = MountConfig();
        WriteFile(*config, "CONFIG/N480 Vars-2", Bytes(300, 0x11));
        ASSERT_EQ(config->SaveFactoryCopy(), storage::kOk);
        WriteFile(*config, "CONFIG/N480 Vars-2", Bytes(300, 0x22));
        WriteFile(*config, "CONFIG/after", Bytes(10, 0x33));
    }
    Bytes image = ReadHostFile("config.bin");
    // Clears only the working copy's file system header; the device header in front of it stays as
    // it was.
    std::fill(image.begin() + 16, image.begin() + 32, 0);
    WriteHostFile("config.bin", image);
    {
        auto config = MountConfig();
        EXPECT_TRUE(config->InitialisedAtStart());
        EXPECT_EQ(ReadFile(*config, "CONFIG/N480 Vars-2"), Bytes(300, 0x11));
        int st = 0;
        ReadFile(*config, "CONFIG/after", &st);
        // A restore replaces the whole copy instead of merging: a file made after the save is
        // gone.
        EXPECT_EQ(st, storage::kFileNotFound);
    }
    // Without a factory copy the volume is formatted.
    image = ReadHostFile("config.bin");
    std::fill(image.begin() + 16, image.begin() + 32, 0);
    // The factory copy starts at block 128, byte 16384. With both headers cleared, nothing is left
    // to restore.
    std::fill(image.begin() + 128 * 128, image.end(), 0);
    WriteHostFile("config.bin", image);
    auto config = MountConfig();
    EXPECT_TRUE(config->InitialisedAtStart());
    int st = 0;
    ReadFile(*config, "CONFIG/N480 Vars-2", &st);
    EXPECT_EQ(st, storage::kFileNotFound);
    ExpectFormatted(ReadHostFile("config.bin"), 0, 128, 128, 43, kTwoCopies);
}

TEST_F(DeviceTest, DamagedDeviceHeaderKeepsTheFileAsideAndStillRestoresTheFactoryCopy) {
    {
        auto config = MountConfig();
        WriteFile(*config, "CONFIG/N480 Vars-2", Bytes(200, 0x44));
        ASSERT_EQ(config->SaveFactoryCopy(), storage::kOk);
        WriteFile(*config, "CONFIG/N480 Vars-2", Bytes(200, 0x55));
    }
    Bytes damaged = ReadHostFile("config.bin");
    damaged[3] ^= 0x01; // block count no longer matches the CRC
    WriteHostFile("config.bin", damaged);

    auto config = MountConfig();
    EXPECT_TRUE(config->InitialisedAtStart());
    EXPECT_EQ(config->KeptAsidePath(), "config.bin.damaged-1");
    // The kept file is the damaged one byte for byte, and the factory copy in its second half
    // still supplies the content of the new volume.
    EXPECT_EQ(ReadHostFile("config.bin.damaged-1"), damaged);
    EXPECT_EQ(ReadFile(*config, "CONFIG/N480 Vars-2"), Bytes(200, 0x44));
    EXPECT_EQ(ReadHostFile("config.bin").size(), 32768u);
}

TEST_F(DeviceTest, UnusableFilesAreKeptAsideNeverOverwritten) {
    struct Case {
        const char* what;
        Bytes content;
        const char* aside; // empty: replaced, nothing worth keeping
    };
    // The size and geometry are those of the configuration volume; only the device id differs, so
    // the id alone must decide that the file is foreign.
    Bytes otherVolume(32768, 0);
    EncodeDeviceHeader({128, 256, 18681}, otherVolume.data()); // a "DATA" volume
    // A valid device header that promises 128 * 256 = 32768 bytes, on a file of 1000.
    Bytes truncated(1000, 0);
    EncodeDeviceHeader({128, 256, 4886}, truncated.data());
    const Case cases[] = {
        {"text file", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}, "config.bin.damaged-1"},
        {"volume of another device", otherVolume, "config.bin.foreign-1"},
        {"truncated volume", truncated, "config.bin.damaged-1"},
        {"all zeros", Bytes(32768, 0), ""},
        {"empty", Bytes(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptying the directory restarts the numbering at -1 for each case and makes the file
        // count below exact.
        for (const auto& name : DirectoryNames(dir.Path()))
            ::unlink(name.c_str());
        WriteHostFile("config.bin", c.content);
        auto config = MountConfig();
        EXPECT_TRUE(config->InitialisedAtStart());
        EXPECT_EQ(config->KeptAsidePath(), c.aside);
        if (*c.aside) {
            EXPECT_EQ(ReadHostFile(c.aside), c.content);
        }
        EXPECT_EQ(DirectoryNames(dir.Path()).size(), *c.aside ? 2u : 1u);
        config.reset();
        ExpectFormatted(ReadHostFile("config.bin"), 0, 128, 128, 43, kTwoCopies);
    }
}

TEST_F(DeviceTest, ReadOnlyDeviceNeverCreatesOrRenames) {
    // Three bytes can be no volume. A writable device would keep such a file aside and make a new
    // one; this one must refuse and leave the bytes in place.
    WriteHostFile("res.bin", Bytes{'x', 'y', 'z'});
    auto device = MakeDevice(kConfigVolume, "res.bin", board, nullptr,
                             storage::EPC_DOSFileStorageDevice::kReadOnly);
    EXPECT_EQ(device->Mount(), storage::kNoDevice);
    EXPECT_EQ(ReadHostFile("res.bin"), (Bytes{'x', 'y', 'z'}));
    auto missing = MakeDevice(kConfigVolume, "none.bin", board, nullptr,
                              storage::EPC_DOSFileStorageDevice::kReadOnly);
    EXPECT_EQ(missing->Mount(), storage::kNoDevice);
    EXPECT_FALSE(HostFileExists("none.bin"));
}

TEST_F(DeviceTest, BlockTransfersStayInsideTheVolume) {
    auto config = MountConfig();
    uint8_t buffer[256] = {};
    struct Case {
        int block, offset, length, status;
    };
    // A transfer must have a positive length and end by byte 32768, counted as block * 128 +
    // offset + length. For block 255 at offset 100, 28 bytes end exactly there and 29 go one past.
    // The last case would overflow 32-bit arithmetic.
    const Case cases[] = {
        {0, 0, 16, storage::kOk},
        {255, 0, 128, storage::kOk}, // the last block
        {255, 100, 28, storage::kOk},
        {255, 100, 29, storage::kFormatError}, // one byte past the end
        {256, 0, 1, storage::kFormatError},
        {0, 32768, 1, storage::kFormatError},
        {-1, 0, 1, storage::kFormatError},
        {0, -1, 1, storage::kFormatError},
        {0, 0, 0, storage::kFormatError},
        {0x7FFFFFFF, 0x7FFFFFFF, 1, storage::kFormatError},
    };
    for (const Case& c : cases) {
        // Reading first fills the buffer with the bytes that the accepted write then puts back, so
        // the cases do not change the volume.
        EXPECT_EQ(config->ReadBlock(buffer, c.block, c.offset, c.length), c.status)
            << c.block << " " << c.offset << " " << c.length;
        EXPECT_EQ(config->WriteBlock(buffer, c.block, c.offset, c.length),
                  c.status == storage::kOk ? storage::kOk : c.status);
    }
    EXPECT_EQ(config->ReadBlock(nullptr, 0, 0, 1), storage::kFormatError);
}

TEST_F(DeviceTest, ChainLinkIntoTheFactoryCopyIsABrokenChain) {
    {
        auto config = MountConfig();
        // On a fresh volume the first file takes block 13, the first free one, so the factory copy
        // holds its data at block 128 + 13 = 141.
        WriteFile(*config, "CONFIG/secret", Bytes(128, 0x77));
        ASSERT_EQ(config->SaveFactoryCopy(), storage::kOk);
        WriteFile(*config, "CONFIG/file", Bytes(300, 0x66)); // three blocks
    }
    Bytes image = ReadHostFile("config.bin");
    DirEntry file;
    const int entries = 43;
    for (int i = 0; i < entries; ++i) {
        DirEntry e = DecodeEntry(image.data() + EntryOffset(i));
        if (e.InUse() && std::string(e.name) == "file") file = e;
    }
    ASSERT_NE(file.firstBlock, 0);
    // Link the first block to block 13 of copy 1, the factory copy's "secret".
    PutU16(image.data() + BlockMapOffset(entries) + 2 * file.firstBlock, 128 + 13);
    // Makes the checksum fit the patched map again, so that the mount accepts the copy and the bad
    // link is reached when the file is read.
    FixSystemChecksum(image, 128, 0);
    WriteHostFile("config.bin", image);

    auto config = MountConfig();
    EXPECT_FALSE(config->InitialisedAtStart());
    int st = 0;
    const Bytes got = ReadFile(*config, "CONFIG/file", &st);
    EXPECT_EQ(st, storage::kFormatError);
    EXPECT_LE(got.size(), 128u);
    EXPECT_EQ(std::count(got.begin(), got.end(), 0x77), 0);
}

TEST_F(DeviceTest, InvalidateMakesTheNextStartRestoreAndEraseRemovesTheFile) {
    {
        auto config = MountConfig();
        WriteFile(*config, "CONFIG/kept", Bytes(5, 1));
        ASSERT_EQ(config->SaveFactoryCopy(), storage::kOk);
        WriteFile(*config, "CONFIG/lost", Bytes(5, 2));
        // Takes the device out of use at once and clears the file system header, but leaves the
        // factory copy for the next start.
        ASSERT_EQ(config->Invalidate(false), storage::kOk);
        EXPECT_EQ(config->MountStatus(), storage::kNoDevice);
        // Already on disk, before the device goes.
        const Bytes onDisk = ReadHostFile("config.bin");
        EXPECT_TRUE(
            std::all_of(onDisk.begin() + 16, onDisk.begin() + 32, [](uint8_t b) { return !b; }));
    }
    {
        auto config = MountConfig();
        EXPECT_TRUE(config->InitialisedAtStart());
        EXPECT_EQ(ReadFile(*config, "CONFIG/kept"), Bytes(5, 1));
        // With true the host file itself goes, and the factory copy with it, so the next mount can
        // only format.
        ASSERT_EQ(config->Invalidate(true), storage::kOk);
    }
    EXPECT_FALSE(HostFileExists("config.bin"));
    auto config = MountConfig();
    EXPECT_TRUE(config->InitialisedAtStart());
    int st = 0;
    ReadFile(*config, "CONFIG/kept", &st);
    EXPECT_EQ(st, storage::kFileNotFound);
}

TEST_F(DeviceTest, FailedHostWriteKeepsTheChangesAndReportsIt) {
    MemoryStore store;
    auto config = MakeDevice(kConfigVolume, "config.bin", board, &store);
    ASSERT_EQ(config->Mount(), storage::kOk);
    const Bytes before = store.files["config.bin"];
    // Only the store's replace is refused. The file write below still succeeds, since it changes
    // the volume in memory and reaches the store at a flush.
    store.refuseReplace = true;
    WriteFile(*config, "CONFIG/x", Bytes(10, 9));
    EXPECT_EQ(config->FlushDevice(), storage::kFormatError);
    EXPECT_TRUE(config->Dirty());
    EXPECT_EQ(store.files["config.bin"], before);
    store.refuseReplace = false;
    // The changes were kept as dirty, so the second flush stores them without the file being
    // written again.
    EXPECT_EQ(config->FlushDevice(), storage::kOk);
    EXPECT_FALSE(config->Dirty());
    EXPECT_NE(store.files["config.bin"], before);
}
