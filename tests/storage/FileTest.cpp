// Files on a mounted volume: open modes and their refusals, transfers
// across blocks, and what a failed or damaged write leaves behind.
#include "StorageTestSupport.h"

#include "storage/File.h"
#include "storage/FileSystem.h"
#include "storage/SerialArchive.h"
#include "storage/StorageStatus.h"

#include <gtest/gtest.h>

using namespace storagetest;
using namespace storage::volume;
using storage::kOk;

namespace {

// The volume lives in a MemoryStore, whose files map lets a test read or plant stored bytes. The
// device uses the semaphore and the store, which are declared before it and therefore outlive it;
// TearDown detaches it from fs while it still exists.
class FileTest : public ::testing::Test {
protected:
    void SetUp() override {
        config = MakeDevice(kConfigVolume, "config.bin", board, &store);
        ASSERT_EQ(config->Mount(), kOk);
        fs.AddDevice(config.get());
    }
    void TearDown() override { fs.RemoveDevice(config.get()); }

    // Returns the refusal when Open fails, else the status of Close. The default mode replaces an
    // existing file.
    int Save(const char* path, const Bytes& bytes,
             int mode = storage::File::kWrite | storage::File::kCreate) {
        storage::File f(fs, path);
        int st = f.Open(mode, kChecksummed);
        if (st != kOk) return st;
        static_cast<void>(
            f.Write(bytes.data(), static_cast<int>(bytes.size()))); // Close reports it
        return f.Close();
    }

    // Returns whatever bytes could be read, even when the checksum fails; the status then tells
    // that they are damaged.
    Bytes Load(const char* path, int* status = nullptr) {
        storage::File f(fs, path);
        Bytes out(40000);
        int st = f.Open(storage::File::kRead);
        const int n = st == kOk ? f.Read(out.data(), static_cast<int>(out.size())) : 0;
        if (st == kOk && f.ChecksumMismatch()) st = storage::kFormatError;
        if (status) *status = st;
        out.resize(static_cast<size_t>(n));
        return out;
    }

    int FreeBlocks() {
        int count = 0;
        uint16_t k = config->Header().firstFree;
        // 0 means an empty free chain. The cap of 200 exceeds the 128 blocks of a copy, so only a
        // looping chain reaches it.
        while (k != 0 && count < 200) {
            ++count;
            if (k == config->Header().lastFree) break;
            config->NextBlock(k, k);
        }
        return count;
    }

    // Fills the volume with one file until no block is left.
    void FillVolume() {
        // Sized to whole blocks: with a two-block record on the fresh volume, 113 of the 115 free
        // blocks remain, and the filler takes 113 * 128 = 14464 bytes.
        const int blocks = FreeBlocks();
        ASSERT_EQ(Save("CONFIG/filler", Bytes(static_cast<size_t>(blocks) * 128, 0xEE)), kOk);
        ASSERT_EQ(FreeBlocks(), 0);
    }

    // Flips one data byte of a file directly on the device.
    void Damage(const char* name) {
        storage::File f(fs, framework::EString("CONFIG/") + name);
        ASSERT_EQ(f.Open(storage::File::kRead), kOk);
        f.Close();
        DirEntry e;
        const int index = config->FindEntry(0, name);
        ASSERT_EQ(config->ReadEntry(index, e), kOk);
        uint8_t b = 0;
        // Going through the device bypasses File, so the file's stored checksum stays as it was
        // and no longer fits the data.
        ASSERT_EQ(config->ReadData(e.firstBlock, 1, &b, 1), kOk);
        b ^= 0x10;
        ASSERT_EQ(config->WriteData(e.firstBlock, 1, &b, 1), kOk);
    }

    framework::AMXSemaphore board{"pcsm", framework::AMXSemaphore::kResource};
    MemoryStore store;
    std::unique_ptr<storage::EPC_DOSFileStorageDevice> config;
    storage::FileSystem fs;
};

Bytes Pattern(size_t n, uint8_t seed) {
    Bytes b(n);
    // Neighbouring blocks differ: 128 * 7 is 128 modulo 256, so a byte and the one 128 places on
    // never match, and a block read twice or skipped shows.
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(seed + i * 7);
    return b;
}

} // namespace

TEST_F(FileTest, OpenRefusalsAndTheirStatuses) {
    ASSERT_EQ(Save("CONFIG/present", Bytes(3, 1)), kOk);
    struct Case {
        const char* path;
        int mode;
        int status;
    };
    const Case cases[] = {
        {"CONFIG/N480 Vars-2", 0x13, storage::kFileNotFound}, // update of a missing record
        {"CONFIG/missing", storage::File::kRead, storage::kFileNotFound},
        {"CONFIG/present", 0, storage::kInvalidArgument},
        {"CONFIG/present", storage::File::kCreate, storage::kInvalidArgument},
        {"NOWHERE/present", storage::File::kRead, storage::kNoDevice},
        {"CONFIG/present", storage::File::kRead, kOk},
        {"config/PRESENT", storage::File::kRead, kOk}, // names compare caselessly
    };
    for (const Case& c : cases) {
        storage::File f(fs, c.path);
        EXPECT_EQ(f.Open(c.mode), c.status) << c.path << " mode " << c.mode;
        EXPECT_EQ(f.Status(), c.status);
    }
    storage::File first(fs, "CONFIG/present");
    ASSERT_EQ(first.Open(storage::File::kRead), kOk);
    storage::File second(fs, "CONFIG/present");
    // One open file at a time, even for two readers; the refused object can open once the first
    // has closed.
    EXPECT_EQ(second.Open(storage::File::kRead), storage::kAccessRefused);
    first.Close();
    EXPECT_EQ(second.Open(storage::File::kRead), kOk);
}

TEST_F(FileTest, SeekStaysWithinTheFile) {
    ASSERT_EQ(Save("CONFIG/f", Bytes(10, 1)), kOk);
    storage::File f(fs, "CONFIG/f");
    ASSERT_EQ(f.Open(storage::File::kRead), kOk);
    // Position 10 is the end of a 10-byte file and is allowed; 11 is not.
    EXPECT_EQ(f.Seek(10, storage::File::kFromStart), kOk);
    EXPECT_EQ(f.Seek(11, storage::File::kFromStart), storage::kInvalidArgument);
    EXPECT_EQ(f.Seek(-1, storage::File::kFromStart), storage::kInvalidArgument);
    EXPECT_EQ(f.Seek(-10, storage::File::kFromEnd), kOk);
    EXPECT_EQ(f.Seek(4, storage::File::kFromCurrent), kOk);
    EXPECT_EQ(f.Position(), 4u);
    EXPECT_EQ(f.Seek(0, 3), storage::kInvalidArgument);
    f.Close();
    ASSERT_EQ(f.Open(storage::File::kAppend), kOk);
    EXPECT_EQ(f.Seek(0, storage::File::kFromStart), storage::kAccessRefused);
}

TEST_F(FileTest, DataRoundTripsAcrossBlocksAndAppends) {
    const Bytes first = Pattern(1000, 3);
    // 1000 bytes fill seven blocks and 104 bytes of an eighth, so the 300 appended bytes start
    // inside a block, and the file ends at 1300 bytes in 11 blocks.
    ASSERT_EQ(Save("CONFIG/multi", first), kOk);
    EXPECT_EQ(Load("CONFIG/multi"), first);
    const Bytes more = Pattern(300, 99);
    ASSERT_EQ(Save("CONFIG/multi", more, storage::File::kAppend), kOk);
    Bytes both = first;
    both.insert(both.end(), more.begin(), more.end());
    EXPECT_EQ(Load("CONFIG/multi"), both);

    // An update overwrites in place; a shorter write keeps the size.
    ASSERT_EQ(Save("CONFIG/multi", Bytes(5, 0), storage::File::kRead | storage::File::kWrite), kOk);
    Bytes updated = both;
    std::fill(updated.begin(), updated.begin() + 5, 0);
    EXPECT_EQ(Load("CONFIG/multi"), updated);

    // Create replaces the content and frees the blocks no longer needed.
    const int freeBefore = FreeBlocks();
    ASSERT_EQ(Save("CONFIG/multi", Bytes(20, 8)), kOk);
    EXPECT_EQ(Load("CONFIG/multi"), Bytes(20, 8));
    // 20 bytes need one of the 11 blocks, and the other ten return to the free chain.
    EXPECT_EQ(FreeBlocks(), freeBefore + 10);
}

TEST_F(FileTest, TypedValuesAreLittleEndianAndStringsUseTheStoredForm) {
    {
        storage::SerialArchive a(fs, "CONFIG/typed");
        ASSERT_EQ(a.Open(storage::File::kWrite | storage::File::kCreate, kChecksummed), kOk);
        a.WriteU8(0x12);
        a.WriteU16(0x3456);
        a.WriteU32(0x789ABCDE);
        a.WriteBool(true);
        a.WriteString(framework::EString("abc"));
        a.WriteString(framework::EString(std::string(300, 'z')));
        ASSERT_EQ(a.Close(), kOk);
    }
    const Bytes raw = Load("CONFIG/typed");
    // In order: one byte, two, four, two for the bool, a length byte with three characters, and
    // 303 for the long string, which is 3 bytes of length and 300 characters.
    ASSERT_EQ(raw.size(), 1u + 2 + 4 + 2 + 4 + 303);
    EXPECT_EQ(Bytes(raw.begin(), raw.begin() + 13),
              (Bytes{0x12, 0x56, 0x34, 0xDE, 0xBC, 0x9A, 0x78, 1, 0, 3, 'a', 'b', 'c'}));
    // A length too big for one byte is stored as 255 followed by 16 bits, low byte first: 0x2C +
    // 0x01 * 256 = 300.
    EXPECT_EQ(Bytes(raw.begin() + 13, raw.begin() + 16), (Bytes{255, 0x2C, 0x01}));

    storage::File f(fs, "CONFIG/typed");
    ASSERT_EQ(f.Open(storage::File::kRead), kOk);
    EXPECT_EQ(f.ReadU8(), 0x12);
    EXPECT_EQ(f.ReadU16(), 0x3456);
    EXPECT_EQ(f.ReadU32(), 0x789ABCDEu);
    EXPECT_TRUE(f.ReadBool());
    framework::EString s;
    f.ReadString(s);
    EXPECT_EQ(s.Str(), "abc");
    f.ReadString(s);
    EXPECT_EQ(s.Length(), 300);
    EXPECT_EQ(f.ReadU8(), 0); // at the end: nothing more
}

TEST_F(FileTest, WriteThatRunsOutOfSpaceLeavesThePreviousRecord) {
    const Bytes previous = Pattern(200, 1);
    ASSERT_EQ(Save("CONFIG/rec", previous), kOk);
    // The record holds 200 bytes in two blocks and has no free block to grow into, while 600 bytes
    // need five.
    FillVolume();
    const Bytes bigger = Pattern(600, 50);
    struct Case {
        const char* what;
        int mode;
    };
    const Case cases[] = {
        {"update", storage::File::kRead | storage::File::kWrite | storage::File::kStampOnClose},
        {"replace", storage::File::kWrite | storage::File::kCreate},
        {"append", storage::File::kAppend}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        storage::File f(fs, "CONFIG/rec");
        ASSERT_EQ(f.Open(c.mode, kChecksummed), kOk);
        // The write stops short instead of failing outright; the status then stays on the file,
        // and Close reports it again and drops the change.
        EXPECT_LT(f.Write(bigger.data(), static_cast<int>(bigger.size())), 600);
        EXPECT_EQ(f.Status(), storage::kVolumeFull);
        EXPECT_EQ(f.Close(), storage::kVolumeFull);
        int st = -1;
        EXPECT_EQ(Load("CONFIG/rec", &st), previous);
        EXPECT_EQ(st, kOk);
        // A failed write must leave the free chain as it found it, empty.
        EXPECT_EQ(FreeBlocks(), 0);
    }
    // A new record that does not fit leaves no entry.
    EXPECT_EQ(Save("CONFIG/new", bigger), storage::kVolumeFull);
    int st = -1;
    Load("CONFIG/new", &st);
    EXPECT_EQ(st, storage::kFileNotFound);
    // The volume is still whole at the next start.
    ASSERT_EQ(config->FlushDevice(), kOk);
    auto again = MakeDevice(kConfigVolume, "config.bin", board, &store);
    EXPECT_EQ(again->Mount(), kOk);
    EXPECT_FALSE(again->InitialisedAtStart());
}

TEST_F(FileTest, UpdateOfADamagedFileNeverMakesTheDamageValid) {
    ASSERT_EQ(Save("CONFIG/rec", Pattern(100, 7)), kOk);
    Damage("rec");
    int st = -1;
    Load("CONFIG/rec", &st);
    EXPECT_EQ(st, storage::kFormatError); // flagged when read

    // Rewriting only a part: the damaged rest is dropped, not re-checksummed.
    storage::File f(fs, "CONFIG/rec");
    ASSERT_EQ(f.Open(storage::File::kRead | storage::File::kWrite | storage::File::kStampOnClose),
              kOk);
    EXPECT_TRUE(f.ChecksumMismatch());
    // The open succeeds but empties the file, so the 4 bytes written next are the whole content
    // and none of the other 96 old bytes gets a new checksum.
    EXPECT_EQ(f.Size(), 0u);
    EXPECT_EQ(f.Write("new!", 4), 4);
    ASSERT_EQ(f.Close(), kOk);
    EXPECT_EQ(Load("CONFIG/rec", &st), (Bytes{'n', 'e', 'w', '!'}));
    EXPECT_EQ(st, kOk);

    // Appending to damaged data is refused.
    Damage("rec");
    storage::File g(fs, "CONFIG/rec");
    // An append keeps the old bytes, so allowing it would give the damage a valid checksum.
    EXPECT_EQ(g.Open(storage::File::kAppend), storage::kFormatError);
    Load("CONFIG/rec", &st);
    EXPECT_EQ(st, storage::kFormatError);
}

TEST_F(FileTest, ReadOnlyVolumeAndReadOnlyFilesRefuseWrites) {
    ASSERT_EQ(Save("CONFIG/locked", Bytes(4, 4)), kOk);
    {
        storage::File f(fs, "CONFIG/locked");
        // The open that sets the read-only attribute may still write; the refusals apply to later
        // opens and to Remove.
        ASSERT_EQ(
            f.Open(storage::File::kWrite | storage::File::kCreate, kChecksummed | kReadOnlyFile),
            kOk);
        f.Close();
    }
    storage::File f(fs, "CONFIG/locked");
    EXPECT_EQ(f.Open(storage::File::kRead | storage::File::kWrite), storage::kAccessRefused);
    EXPECT_EQ(f.Remove(), storage::kAccessRefused);

    const Bytes image = BuildReadOnlyImage({{"Section", Bytes(10, 1)}});
    store.files["res.bin"] = image;
    auto res = std::make_unique<storage::EPC_DOSFileStorageDevice>(
        "RESOURCE", 49856, 20, "res.bin", 0x8000, board, 7, 0, 0, 128, &store);
    ASSERT_EQ(res->Mount(), kOk);
    // Both devices hang on one FileSystem, and the first part of the path chooses between them.
    fs.AddDevice(res.get());
    storage::File r(fs, "RESOURCE/Section");
    EXPECT_EQ(r.Open(storage::File::kRead | storage::File::kWrite), storage::kAccessRefused);
    EXPECT_EQ(r.Open(storage::File::kWrite | storage::File::kCreate), storage::kAccessRefused);
    EXPECT_EQ(r.Open(storage::File::kRead), kOk);
    r.Close();
    fs.RemoveDevice(res.get());
    EXPECT_EQ(store.files["res.bin"], image);
}

TEST_F(FileTest, DirectoryFullIsReportedAndExistingFilesStillUpdate) {
    const int entries = config->EntryCount();
    for (int i = 0; i < entries; ++i) {
        const framework::EString path =
            framework::EString("CONFIG/f") + framework::EString(std::to_string(i));
        ASSERT_EQ(Save(path, Bytes(1, static_cast<uint8_t>(i))), kOk) << i;
    }
    // The 43 one-byte files take 43 of 115 blocks, so it is the directory that is full, not the
    // volume.
    EXPECT_EQ(Save("CONFIG/one too many", Bytes(1, 0)), storage::kDirectoryFull);
    EXPECT_EQ(Save("CONFIG/f3", Bytes(2, 9), storage::File::kRead | storage::File::kWrite), kOk);
    EXPECT_EQ(Load("CONFIG/f3"), Bytes(2, 9));
    storage::File f(fs, "CONFIG/f3");
    // Removing a file frees its entry for the next name.
    EXPECT_EQ(f.Remove(), kOk);
    EXPECT_EQ(Save("CONFIG/one too many", Bytes(1, 0)), kOk);
}

TEST_F(FileTest, DamagedEntriesAndChainsAreNeverFollowedOutOfTheirFile) {
    ASSERT_EQ(Save("CONFIG/victim", Pattern(300, 5)), kOk);
    const int victimIndex = config->FindEntry(0, "victim");
    DirEntry victim;
    ASSERT_EQ(config->ReadEntry(victimIndex, victim), kOk);
    struct Case {
        const char* what;
        uint32_t size;
        uint16_t first;
        int loopTo; // block map: first block links here (-1: unchanged)
    };
    // The copy has 128 blocks, of which 0 to 12 are the system area, so first blocks 2 and 200 are
    // both out of bounds. Rounding the first size up to blocks by adding 127 in 32 bits would wrap
    // to 111, which is no block at all. The loop would feed one block into a three-block file.
    const Case cases[] = {
        {"size wraps the block count", 0xFFFFFFF0u, victim.firstBlock, -1},
        {"more blocks than the copy", 200 * 128, victim.firstBlock, -1},
        {"first block in the system area", 100, 2, -1},
        {"first block past the copy", 100, 200, -1},
        {"chain loops on itself", 300, victim.firstBlock, victim.firstBlock},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy of the victim's entry under another name, so in three of the cases both entries
        // point at the victim's blocks.
        DirEntry e = victim;
        e.SetName("broken", 6);
        e.size = c.size;
        e.firstBlock = c.first;
        const int index = config->FindUnusedEntry();
        ASSERT_EQ(config->WriteEntry(index, e), kOk);
        uint16_t saved = 0;
        if (c.loopTo >= 0) {
            config->NextBlock(c.first, saved);
            config->SetLink(c.first, static_cast<uint16_t>(c.loopTo));
        }
        int st = -1;
        const Bytes got = Load("CONFIG/broken", &st);
        EXPECT_EQ(st, storage::kFormatError);
        EXPECT_LE(got.size(), 128u * 3);
        // An update starts afresh instead of writing into the broken chain.
        storage::File f(fs, "CONFIG/broken");
        // The open may be refused; if it succeeds, the file must start empty.
        if (f.Open(storage::File::kRead | storage::File::kWrite) == kOk) {
            EXPECT_EQ(f.Size(), 0u);
            f.Close();
        }
        // The changed link belongs to the victim's own chain, so it has to be whole again before
        // the check of the victim.
        if (c.loopTo >= 0) config->SetLink(c.first, saved);
        // The victim must still read back whole after the entry that shared its blocks is removed.
        EXPECT_EQ(f.Remove(), kOk);
        EXPECT_EQ(Load("CONFIG/victim"), Pattern(300, 5));
    }
}
