// StorageDevice: a block-structured volume (one or two copies of a file
// system with directory and block map) over abstract block transfers.
#pragma once

#include "framework/NamedObject.h"
#include "storage/VolumeFormat.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace storage {

class StorageDevice : public framework::NamedObject {
public:
    static constexpr uint16_t kClassId = 39154;

    StorageDevice(const framework::EString& name, uint16_t id, int minEntries,
                  uint16_t volumeOptions);
    ~StorageDevice() override;

    // Slots 8 to 11: the device's own transfers. Blocks are device blocks
    // (0 to N - 1); a transfer may run on into the following blocks but
    // never past the end of the volume.
    virtual int OpenDevice(int& blockSize, int& blockCount) = 0;
    virtual int ReadBlock(void* buffer, int block, int offset, int length) = 0;
    [[nodiscard]] virtual int WriteBlock(const void* buffer, int block, int offset, int length) = 0;
    virtual int EraseDevice() = 0;
    // Makes the changes so far durable on the host; a device without a
    // host behind it has nothing to do.
    [[nodiscard]] virtual int FlushDevice() { return 0; }
    // Keeps a copy of the volume as it stands now beside it, before damaged
    // contents are replaced (`why` says what was found), and reports it;
    // 0 when kept or when there is nothing to keep. A device without a host
    // behind it has nothing to do.
    virtual int KeepDamagedCopy(const std::string& /*why*/) { return 0; }

    int Mount();
    int MountStatus() const { return mountStatus_; }
    bool IsMounted() const { return mountStatus_ == 0; }
    int FormatVolume();
    int CopyVolume(int from, int to);
    int SaveFactoryCopy();
    int Invalidate(bool erase);
    bool InitialisedAtStart() const { return initialised_; }

    int BlockSize() const { return blockSize_; }
    int BlockCount() const { return blockCount_; }
    int BlocksPerCopy() const { return header_.blocksPerCopy; }
    int SystemBlocks() const { return systemBlocks_; }
    int EntryCount() const { return static_cast<int>(table_.size()); }
    uint16_t VolumeOptions() const { return options_; }
    bool IsReadOnlyVolume() const { return (options_ & volume::kReadOnlyVolume) != 0; }
    const volume::FsHeader& Header() const { return header_; }

    // Directory operations of the mounted copy 0, used by File under "fssm".
    int ReadEntry(int index, volume::DirEntry& entry);
    int WriteEntry(int index, const volume::DirEntry& entry);
    // Next in-use entry from `from` whose name the pattern matches, or -1.
    int FindEntry(int from, const framework::EString& pattern);
    int FindUnusedEntry() const;
    uint16_t TableAttributes(int index) const;
    void SetOpenMark(int index, bool open);
    // Frees the entry's chain (when intact) and zeroes the entry.
    int DeleteEntry(int index);
    // Takes the head of the free chain and links it after `after` (0: none).
    int AllocateBlock(uint16_t after, uint16_t& block);
    // Appends the chain first..last to the free chain.
    int FreeChain(uint16_t first, uint16_t last);
    int SetLink(uint16_t block, uint16_t next);
    int NextBlock(uint16_t block, uint16_t& next);
    // The `count` blocks of a chain from `first`, each a data block of the
    // copy and none repeated; 8 when the chain breaks off sooner.
    int WalkChain(uint16_t first, uint32_t count, std::vector<uint16_t>& chain);
    int WriteSystemChecksum();
    bool IsDataBlock(uint32_t block) const {
        return block >= static_cast<uint32_t>(systemBlocks_) && block < header_.blocksPerCopy;
    }
    // Transfers inside a data block of copy 0.
    int ReadData(uint16_t block, int offset, void* buffer, int length);
    int WriteData(uint16_t block, int offset, const void* buffer, int length);

    // A change in progress: files open for writing and multi-step updates.
    // A host flush waits for a moment without one, so the host never holds
    // half of an update.
    void BeginUpdate() { updates_.fetch_add(1); }
    void EndUpdate() {
        if (updates_.fetch_sub(1) == 1) UpdatesEnded();
    }
    bool UpdateInProgress() const { return updates_.load() > 0; }

protected:
    // Called when the last update in progress ends.
    virtual void UpdatesEnded() {}
    bool ReadOnlyDevice() const { return readOnlyDevice_; }
    void SetReadOnlyDevice(bool on) { readOnlyDevice_ = on; }

private:
    class UpdateScope;

    int ReadCopy(int copy, uint32_t offset, void* buffer, int length);
    int WriteCopy(int copy, uint32_t offset, const void* buffer, int length);
    int CopyBlocksPerCopy(uint16_t options) const;
    int VerifyCopy(int copy, volume::FsHeader& header);
    int LoadCopy0();
    int WriteFsHeader();
    uint16_t FreeTail();
    int MountSteps();
    bool Copy0HeaderBlank();

    int blockSize_ = 0;
    int blockCount_ = 0;
    volume::FsHeader header_;
    int mountStatus_ = 8;
    int systemBlocks_ = 0;
    int minEntries_;
    uint16_t requestedOptions_;
    uint16_t options_;
    std::vector<uint16_t> table_;
    bool verifyChecksum_ = true;
    bool initialised_ = false;
    bool readOnlyDevice_ = false;
    std::atomic<int> updates_{0};
};

} // namespace storage
