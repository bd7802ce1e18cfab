/*
 * Gives storage tests a scratch directory to work in, plain host-file access, devices with fixed
 * geometry, and volume images assembled byte by byte. The image builder lays out directory
 * entries, block chains and headers with the encoders of the volume format, then has the checksum
 * helper seal the result, so a device can mount it like a stored volume. Sealing comes last
 * because the sum covers the finished system area and its length is read from the encoded header.
 */
#include "StorageTestSupport.h"

#include "framework/Crc16.h"
#include "framework/MemoryArchive.h"
#include "framework/NamedObject.h"
#include "framework/NamedObjectList.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace storagetest {

// The size covers both copies: 0x8000 bytes in 128-byte blocks are 256 blocks, so each copy has
// 128. The data volume has one copy, and 0x200000 / 1024 gives it 2048 blocks.
const DeviceParams kConfigVolume{"CONFIG", 4886, 40, 0x8000, storage::volume::kTwoCopies, 128};
const DeviceParams kDataVolume{"DATA", 18681, 20, 0x200000, 0, 1024};

// The old working directory is noted before the change, for the destructor to return to. The
// pattern is a writable array because mkdtemp puts the chosen name into it.
TempDir::TempDir() {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) previous_ = cwd;
    char pattern[] = "/tmp/n480-storage-XXXXXX";
    const char* made = mkdtemp(pattern);
    EXPECT_NE(made, nullptr);
    path_ = made ? made : "/tmp";
    EXPECT_EQ(chdir(path_.c_str()), 0);
}

TempDir::~TempDir() {
    // Leave the directory before removing it, so that the process is not left with a deleted
    // working directory. Failures here are ignored.
    if (!previous_.empty() && chdir(previous_.c_str()) != 0) {
    }
    std::string command = "rm -rf '" + path_ + "'";
    if (std::system(command.c_str()) != 0) {
    }
}

// A file that cannot be opened reads as empty; HostFileExists tells the two cases apart.
Bytes ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteHostFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

bool HostFileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Names come in the order readdir gives, unsorted, and a directory that cannot be opened yields an
// empty list.
std::vector<std::string> DirectoryNames(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* e = readdir(dir))
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
                names.push_back(e->d_name);
        closedir(dir);
    }
    return names;
}

// ---- devices and images -------------------------------------------------------

std::unique_ptr<storage::EPC_DOSFileStorageDevice>
MakeDevice(const DeviceParams& params, const std::string& file, framework::AMXSemaphore& board,
           platform::HostStore* store, int flags, uint32_t flushDelayMs) {
    return std::make_unique<storage::EPC_DOSFileStorageDevice>(
        params.name, params.id, params.minEntries, file.c_str(), params.size, board, flags,
        params.options, flushDelayMs, params.blockSize, store);
}

// The file system header of this copy must already be encoded, because its entry count and
// geometry decide how many blocks are summed. copyBase counts blocks, not bytes: 128 with 128-byte
// blocks means byte 16384.
void FixSystemChecksum(Bytes& image, int blockSize, int copyBase) {
    uint8_t* copy = image.data() + static_cast<size_t>(copyBase) * blockSize;
    const storage::volume::FsHeader h =
        storage::volume::DecodeFsHeader(copy + storage::volume::kFsHeaderOffset);
    const int s = storage::volume::SystemBlocksForMount(h.entries, h.blockSize, h.blocksPerCopy);
    storage::volume::PutU16(
        copy + storage::volume::kChecksumOffset,
        storage::volume::SystemAreaChecksum(copy, static_cast<size_t>(s) * blockSize));
}

// The sections must fit: no more of them than entries, and their blocks within blockCount after
// the system area. With the default geometry the system area takes 12 blocks, so the first section
// starts at block 12, byte 1536.
Bytes BuildReadOnlyImage(const std::vector<Section>& sections, uint16_t deviceId, int blockSize,
                         int blockCount, int entries) {
    Bytes image(static_cast<size_t>(blockSize) * blockCount, 0);
    storage::volume::DeviceHeader dh{static_cast<uint16_t>(blockSize),
                                     static_cast<uint16_t>(blockCount), deviceId};
    storage::volume::EncodeDeviceHeader(dh, image.data());
    const int s = storage::volume::SystemBlocksForMount(entries, blockSize, blockCount);
    uint8_t* map = image.data() + storage::volume::BlockMapOffset(entries);
    int next = s;
    for (size_t i = 0; i < sections.size(); ++i) {
        const Bytes& data = sections[i].data;
        // Rounds up to whole blocks: 300 bytes in 128-byte blocks take 3. An empty section takes
        // none, and its first and last block stay 0.
        const int blocks = static_cast<int>((data.size() + blockSize - 1) / blockSize);
        storage::volume::DirEntry e;
        e.SetName(sections[i].name.c_str(), static_cast<int>(sections[i].name.size()));
        e.attributes = 0x43;
        // A constant time stamp makes equal sections give an identical image on every run.
        e.timeStamp = 1700000000;
        e.size = static_cast<uint32_t>(data.size());
        e.firstBlock = blocks ? static_cast<uint16_t>(next) : 0;
        e.lastBlock = blocks ? static_cast<uint16_t>(next + blocks - 1) : 0;
        e.checksum = framework::Crc16::Of(data.data(), data.size());
        storage::volume::EncodeEntry(e, image.data() +
                                            storage::volume::EntryOffset(static_cast<int>(i)));
        if (!data.empty())
            std::memcpy(image.data() + static_cast<size_t>(next) * blockSize, data.data(),
                        data.size());
        // Each map word names the next block of the file and 0 ends the chain, which works because
        // block 0 lies in the system area. Three blocks from 12 give 12 to 13, 13 to 14, 14 to 0.
        for (int k = 0; k < blocks; ++k)
            storage::volume::PutU16(map + 2 * (next + k), k + 1 < blocks ? next + k + 1 : 0);
        next += blocks;
    }
    // The blocks left over form one free chain up to the last block. If the sections fill the
    // volume, there is no chain and both free pointers in the header are 0.
    for (int k = next; k < blockCount; ++k)
        storage::volume::PutU16(map + 2 * k, k + 1 < blockCount ? k + 1 : 0);
    storage::volume::FsHeader h;
    h.magic = storage::volume::kFileSystemMagic;
    h.blockSize = static_cast<uint16_t>(blockSize);
    h.blocksPerCopy = static_cast<uint16_t>(blockCount);
    h.entries = static_cast<uint16_t>(entries);
    h.firstFree = next < blockCount ? static_cast<uint16_t>(next) : 0;
    h.options = storage::volume::kReadOnlyVolume;
    h.lastFree = next < blockCount ? static_cast<uint16_t>(blockCount - 1) : 0;
    storage::volume::EncodeFsHeader(h, image.data() + storage::volume::kFsHeaderOffset);
    FixSystemChecksum(image, blockSize, 0);
    return image;
}

Bytes NamedListImage(const std::vector<std::pair<uint16_t, std::string>>& members) {
    // The count is written ahead of the members and must match them, as it is a 16-bit word that
    // tells a reader how many follow.
    framework::MemoryArchive archive;
    archive.WriteU16(framework::NamedObjectList::kClassId);
    archive.WriteU16(static_cast<uint16_t>(members.size()));
    for (const auto& [id, name] : members) {
        framework::NamedObject member(name.c_str(), id);
        member.Serialize(archive);
    }
    return archive.Bytes();
}

} // namespace storagetest
