#include "storage/StorageDevice.h"

#include "storage/StorageStatus.h"

#include <algorithm>
#include <cstring>

namespace storage {

using namespace volume;
using namespace storage;

// Pairs BeginUpdate with EndUpdate on early returns too. Scopes nest: Mount holds one while
// FormatVolume or CopyVolume opens another.
class StorageDevice::UpdateScope {
public:
    explicit UpdateScope(StorageDevice& device) : device_(device) { device_.BeginUpdate(); }
    ~UpdateScope() { device_.EndUpdate(); }
    UpdateScope(const UpdateScope&) = delete;
    UpdateScope& operator=(const UpdateScope&) = delete;

private:
    StorageDevice& device_;
};

StorageDevice::StorageDevice(const framework::EString& name, uint16_t id, int minEntries,
                             uint16_t volumeOptions)
    : framework::NamedObject(name, id), minEntries_(minEntries), requestedOptions_(volumeOptions),
      options_(volumeOptions) {
    SetClassId(kClassId);
}

StorageDevice::~StorageDevice() = default;

// ---- addressing -----------------------------------------------------------

int StorageDevice::CopyBlocksPerCopy(uint16_t options) const {
    return (options & kTwoCopies) ? blockCount_ / 2 : blockCount_;
}

int StorageDevice::ReadCopy(int copy, uint32_t offset, void* buffer, int length) {
    if (blockSize_ <= 0) return kFormatError;
    const uint32_t base = copy == 0 ? 0u : static_cast<uint32_t>(blockCount_ / 2);
    const uint32_t b = static_cast<uint32_t>(blockSize_);
    return ReadBlock(buffer, static_cast<int>(base + offset / b), static_cast<int>(offset % b),
                     length);
}

int StorageDevice::WriteCopy(int copy, uint32_t offset, const void* buffer, int length) {
    if (blockSize_ <= 0) return kFormatError;
    const uint32_t base = copy == 0 ? 0u : static_cast<uint32_t>(blockCount_ / 2);
    const uint32_t b = static_cast<uint32_t>(blockSize_);
    return WriteBlock(buffer, static_cast<int>(base + offset / b), static_cast<int>(offset % b),
                      length);
}

// ---- mounting ---------------------------------------------------------------

int StorageDevice::VerifyCopy(int copy, FsHeader& h) {
    uint8_t raw[kHeaderBytes];
    int st = ReadCopy(copy, kFsHeaderOffset, raw, kHeaderBytes);
    if (st != kOk) return st;
    h = DecodeFsHeader(raw);
    if (h.magic != kFileSystemMagic || h.entries < 1 || h.entries > kMaxEntries ||
        h.blockSize < 1 || h.blockSize > kMaxBlockSize || h.blocksPerCopy < 1 ||
        h.blocksPerCopy > kMaxBlocksPerCopy)
        return kFormatError;
    // The copy must describe this device's geometry, so that no link or
    // entry can reach past the copy.
    const int expected = copy == 0 ? CopyBlocksPerCopy(h.options) : blockCount_ / 2;
    if (h.blockSize != blockSize_ || h.blocksPerCopy != expected) return kFormatError;
    const int s = SystemBlocksForMount(h.entries, h.blockSize, h.blocksPerCopy);
    if (s < 1 || s >= h.blocksPerCopy) return kFormatError;
    if (!verifyChecksum_) return kOk;
    std::vector<uint8_t> area(static_cast<size_t>(s) * static_cast<size_t>(blockSize_));
    st = ReadCopy(copy, 0, area.data(), static_cast<int>(area.size()));
    if (st != kOk) return st;
    return SystemAreaChecksum(area.data(), area.size()) == h.checksum ? kOk : kFormatError;
}

int StorageDevice::LoadCopy0() {
    FsHeader h;
    int st = VerifyCopy(0, h);
    if (st != kOk) return st;
    header_ = h;
    options_ = h.options;
    systemBlocks_ = SystemBlocksForMount(h.entries, h.blockSize, h.blocksPerCopy);
    table_.assign(h.entries, 0);
    std::vector<uint8_t> area(static_cast<size_t>(systemBlocks_) * blockSize_);
    st = ReadCopy(0, 0, area.data(), static_cast<int>(area.size()));
    if (st != kOk) return st;
    for (int i = 0; i < h.entries; ++i)
        table_[i] = GetU16(&area[EntryOffset(i) + 16]);
    if (header_.lastFree == 0 && header_.firstFree != 0 && IsDataBlock(header_.firstFree)) {
        header_.lastFree = FreeTail();
        if (!IsReadOnlyVolume() && !readOnlyDevice_) {
            st = WriteFsHeader();
            if (st == kOk) st = WriteSystemChecksum();
        }
    }
    return st;
}

int StorageDevice::MountSteps() {
    int blockSize = 0, blockCount = 0;
    int st = OpenDevice(blockSize, blockCount);
    if (st != kOk) return st;
    blockSize_ = blockSize;
    blockCount_ = blockCount;
    FsHeader h;
    if (VerifyCopy(0, h) == kOk) return LoadCopy0();
    // A reset blanks the header on purpose; anything else that fails its
    // check held data, which is kept before the volume is rebuilt.
    if (!readOnlyDevice_ && !Copy0HeaderBlank()) {
        st = KeepDamagedCopy("its file system failed its check");
        if (st != kOk) return st;
    }
    initialised_ = true;
    if ((requestedOptions_ & kTwoCopies) && VerifyCopy(1, h) == kOk) {
        st = CopyVolume(1, 0);
        return st == kOk ? LoadCopy0() : st;
    }
    return FormatVolume();
}

bool StorageDevice::Copy0HeaderBlank() {
    uint8_t raw[kHeaderBytes];
    if (ReadCopy(0, kFsHeaderOffset, raw, kHeaderBytes) != kOk) return true;
    return std::all_of(std::begin(raw), std::end(raw), [](uint8_t b) { return b == 0; });
}

int StorageDevice::Mount() {
    initialised_ = false;
    mountStatus_ = kFormatError;
    int st;
    {
        UpdateScope scope(*this);
        st = MountSteps();
    }
    mountStatus_ = st;
    // A write-back that fails leaves the volume dirty; the next flush writes it again.
    if (st == kOk && !IsReadOnlyVolume() && !readOnlyDevice_) (void)FlushDevice();
    return st;
}

int StorageDevice::FormatVolume() {
    UpdateScope scope(*this);
    const uint16_t options = requestedOptions_;
    const int m = CopyBlocksPerCopy(options);
    const int b = blockSize_;
    if (b < kMinFormatBlockSize || b > kMaxBlockSize || m > kMaxBlocksPerCopy) return kNoDevice;
    const int s = SystemBlocksForFormat(b, minEntries_, m);
    if (s >= m) return kNoDevice;
    const int entries = std::min(EntriesForFormat(s, b, m), kMaxEntries);
    if (entries < 1) return kNoDevice;

    std::vector<uint8_t> area(static_cast<size_t>(s) * b, 0);
    FsHeader h;
    h.magic = kFileSystemMagic;
    h.blockSize = static_cast<uint16_t>(b);
    h.blocksPerCopy = static_cast<uint16_t>(m);
    h.entries = static_cast<uint16_t>(entries);
    h.firstFree = static_cast<uint16_t>(s);
    h.options = options;
    h.lastFree = static_cast<uint16_t>(m - 1);
    uint8_t* map = &area[BlockMapOffset(entries)];
    for (int k = s; k < m - 1; ++k)
        PutU16(map + 2 * k, static_cast<uint16_t>(k + 1));
    EncodeFsHeader(h, &area[kFsHeaderOffset]);
    h.checksum = SystemAreaChecksum(area.data(), area.size());
    PutU16(&area[kChecksumOffset], h.checksum);
    int st = WriteCopy(0, kFsHeaderOffset, &area[kFsHeaderOffset],
                       static_cast<int>(area.size()) - kFsHeaderOffset);
    if (st != kOk) return st;
    header_ = h;
    options_ = options;
    systemBlocks_ = SystemBlocksForMount(entries, b, m);
    table_.assign(entries, 0);
    mountStatus_ = kOk;
    return kOk;
}

int StorageDevice::CopyVolume(int from, int to) {
    const uint16_t options = mountStatus_ == kOk ? options_ : requestedOptions_;
    if (!(options & kTwoCopies)) return kNoDevice;
    if (from < 0 || from > 1 || to < 0 || to > 1 || from == to) return kInvalidArgument;
    UpdateScope scope(*this);
    const uint32_t bytes = static_cast<uint32_t>(blockCount_ / 2) * blockSize_;
    std::vector<uint8_t> chunk(static_cast<size_t>(blockSize_));
    for (uint32_t at = kFsHeaderOffset; at < bytes;) {
        const uint32_t n = std::min<uint32_t>(blockSize_ - at % blockSize_, bytes - at);
        int st = ReadCopy(from, at, chunk.data(), static_cast<int>(n));
        if (st == kOk) st = WriteCopy(to, at, chunk.data(), static_cast<int>(n));
        if (st != kOk) return st;
        at += n;
    }
    return kOk;
}

// Copy 1 written here is what a later mount restores when copy 0 fails its check.
int StorageDevice::SaveFactoryCopy() {
    if (mountStatus_ != kOk || !(options_ & kTwoCopies)) return kNoDevice;
    int st = CopyVolume(0, 1);
    if (st == kOk) st = FlushDevice();
    return st;
}

int StorageDevice::Invalidate(bool erase) {
    int st;
    {
        UpdateScope scope(*this);
        const uint8_t zeros[kHeaderBytes] = {};
        st = WriteCopy(0, kFsHeaderOffset, zeros, kHeaderBytes);
        if (st == kOk && erase) st = EraseDevice();
        mountStatus_ = kNoDevice;
        table_.clear();
    }
    if (st == kOk && !erase) st = FlushDevice();
    return st;
}

// ---- directory --------------------------------------------------------------

int StorageDevice::ReadEntry(int index, DirEntry& entry) {
    if (index < 0 || index >= EntryCount()) return kDirectoryFull;
    uint8_t raw[kEntryBytes];
    int st = ReadCopy(0, EntryOffset(index), raw, kEntryBytes);
    if (st == kOk) entry = DecodeEntry(raw);
    return st;
}

int StorageDevice::WriteEntry(int index, const DirEntry& entry) {
    if (index < 0 || index >= EntryCount()) return kDirectoryFull;
    uint8_t raw[kEntryBytes];
    EncodeEntry(entry, raw);
    int st = WriteCopy(0, EntryOffset(index), raw, kEntryBytes);
    if (st == kOk)
        table_[index] = static_cast<uint16_t>(entry.attributes | (table_[index] & kOpenMark));
    return st;
}

int StorageDevice::FindEntry(int from, const framework::EString& pattern) {
    for (int i = std::max(from, 0); i < EntryCount(); ++i) {
        if (!(table_[i] & kInUse)) continue;
        DirEntry e;
        if (ReadEntry(i, e) != kOk) continue;
        if (pattern.Matches(
                framework::EString(std::string_view(e.name, static_cast<size_t>(e.NameLength())))))
            return i;
    }
    return -1;
}

// An entry deleted while its file is open keeps its open mark, so its slot is not reused until
// SetOpenMark clears it.
int StorageDevice::FindUnusedEntry() const {
    for (int i = 0; i < EntryCount(); ++i)
        if (!(table_[i] & (kInUse | kOpenMark))) return i;
    return -1;
}

uint16_t StorageDevice::TableAttributes(int index) const {
    // An index out of range reads as 0, the same as an unused entry.
    return index >= 0 && index < EntryCount() ? table_[index] : 0;
}

void StorageDevice::SetOpenMark(int index, bool open) {
    if (index < 0 || index >= EntryCount()) return;
    if (open)
        table_[index] |= kOpenMark;
    else
        table_[index] &= static_cast<uint16_t>(~kOpenMark);
}

int StorageDevice::DeleteEntry(int index) {
    UpdateScope scope(*this);
    DirEntry e;
    int st = ReadEntry(index, e);
    if (st != kOk) return st;
    const uint32_t b = static_cast<uint32_t>(blockSize_);
    std::vector<uint16_t> chain;
    // Rounds up without risking overflow: 1025 bytes in 512-byte blocks take 2 + 1 = 3 blocks.
    const uint32_t blocks = e.size / b + (e.size % b ? 1 : 0);
    if (WalkChain(e.firstBlock, blocks, chain) == kOk && !chain.empty())
        st = FreeChain(chain.front(), chain.back());
    // A broken chain is left where it is: freeing blocks that may belong to
    // another file would do more harm than losing them.
    const uint16_t open = table_[index] & kOpenMark;
    int wst = WriteEntry(index, DirEntry());
    // Also applies when WriteEntry failed and left table_ alone, so in memory the entry is unused
    // either way.
    table_[index] = open;
    if (wst == kOk) wst = WriteSystemChecksum();
    // A failure to free the chain is reported ahead of one in writing the entry, though both steps
    // are tried.
    return st != kOk ? st : wst;
}

// ---- block map --------------------------------------------------------------

int StorageDevice::NextBlock(uint16_t block, uint16_t& next) {
    next = 0;
    if (block >= header_.blocksPerCopy) return kFormatError;
    uint8_t raw[2];
    int st = ReadCopy(0, BlockMapOffset(header_.entries) + 2u * block, raw, 2);
    if (st == kOk) next = GetU16(raw);
    return st;
}

int StorageDevice::SetLink(uint16_t block, uint16_t next) {
    if (block >= header_.blocksPerCopy) return kFormatError;
    uint8_t raw[2];
    PutU16(raw, next);
    return WriteCopy(0, BlockMapOffset(header_.entries) + 2u * block, raw, 2);
}

int StorageDevice::WalkChain(uint16_t first, uint32_t count, std::vector<uint16_t>& chain) {
    chain.clear();
    if (count == 0) return kOk;
    const int m = header_.blocksPerCopy;
    if (count > static_cast<uint32_t>(m)) return kFormatError;
    std::vector<uint8_t> map(static_cast<size_t>(m) * 2);
    int st = ReadCopy(0, BlockMapOffset(header_.entries), map.data(), static_cast<int>(map.size()));
    if (st != kOk) return st;
    std::vector<bool> seen(static_cast<size_t>(m), false);
    uint32_t cur = first;
    for (uint32_t i = 0; i < count; ++i) {
        if (!IsDataBlock(cur) || seen[cur]) return kFormatError;
        seen[cur] = true;
        chain.push_back(static_cast<uint16_t>(cur));
        cur = GetU16(&map[2 * cur]);
    }
    return kOk;
}

uint16_t StorageDevice::FreeTail() {
    if (IsDataBlock(header_.lastFree)) {
        uint16_t next = 0;
        if (NextBlock(header_.lastFree, next) == kOk && next == 0) return header_.lastFree;
    }
    if (!IsDataBlock(header_.firstFree)) return 0;
    uint16_t last = header_.firstFree;
    for (int steps = 0; steps < header_.blocksPerCopy; ++steps) {
        uint16_t next = 0;
        if (NextBlock(last, next) != kOk || next == 0 || !IsDataBlock(next)) break;
        last = next;
    }
    return last;
}

int StorageDevice::AllocateBlock(uint16_t after, uint16_t& block) {
    block = 0;
    const uint16_t head = header_.firstFree;
    if (head == 0) return kVolumeFull;
    if (!IsDataBlock(head)) return kFormatError;
    uint16_t next = 0;
    int st = NextBlock(head, next);
    if (st != kOk) return st;
    if (head == header_.lastFree) next = 0;
    if (next != 0 && !IsDataBlock(next)) return kFormatError;
    header_.firstFree = next;
    if (next == 0) header_.lastFree = 0;
    st = SetLink(head, 0);
    if (st == kOk && after != 0) st = SetLink(after, head);
    if (st == kOk) st = WriteFsHeader();
    if (st == kOk) block = head;
    return st;
}

int StorageDevice::FreeChain(uint16_t first, uint16_t last) {
    if (!IsDataBlock(first) || !IsDataBlock(last)) return kFormatError;
    int st = SetLink(last, 0);
    if (st != kOk) return st;
    const uint16_t tail = FreeTail();
    if (tail == 0)
        header_.firstFree = first;
    else
        st = SetLink(tail, first);
    header_.lastFree = last;
    return st == kOk ? WriteFsHeader() : st;
}

int StorageDevice::WriteFsHeader() {
    uint8_t raw[kHeaderBytes];
    EncodeFsHeader(header_, raw);
    return WriteCopy(0, kFsHeaderOffset, raw, kHeaderBytes);
}

int StorageDevice::WriteSystemChecksum() {
    std::vector<uint8_t> area(static_cast<size_t>(systemBlocks_) * blockSize_);
    if (area.empty()) return kFormatError;
    int st = ReadCopy(0, 0, area.data(), static_cast<int>(area.size()));
    if (st != kOk) return st;
    header_.checksum = SystemAreaChecksum(area.data(), area.size());
    uint8_t raw[2];
    PutU16(raw, header_.checksum);
    return WriteCopy(0, kChecksumOffset, raw, 2);
}

// ---- data -------------------------------------------------------------------

int StorageDevice::ReadData(uint16_t block, int offset, void* buffer, int length) {
    // A transfer must stay inside one block: with 512-byte blocks, offset 500 takes 12 bytes but
    // not 13. A zero length is refused too.
    if (!IsDataBlock(block) || offset < 0 || length <= 0 || offset + length > blockSize_)
        return kFormatError;
    return ReadBlock(buffer, block, offset, length);
}

int StorageDevice::WriteData(uint16_t block, int offset, const void* buffer, int length) {
    if (!IsDataBlock(block) || offset < 0 || length <= 0 || offset + length > blockSize_)
        return kFormatError;
    // Data block numbers count from the start of the device, where copy 0 lies, so they need no
    // base added.
    return WriteBlock(buffer, block, offset, length);
}

} // namespace storage
