// EPC_DOSFileStorageDevice: a storage volume held in a host file. The volume
// image lives in memory; changes reach the host file as whole-image
// replacements after the flush delay, on request and at deletion.
#pragma once

#include "framework/Forward.h"
#include "platform/Forward.h"
#include "storage/StorageDevice.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace storage {

class EPC_DOSFileStorageDevice : public StorageDevice {
public:
    static constexpr uint16_t kClassId = 60700;

    // Device flags.
    static constexpr int kReadOnly = 0x1;
    static constexpr int kFlushAfterDelay = 0x2;
    static constexpr int kSearchImage = 0x4;

    // Search windows over the host file.
    static constexpr int kSearchWindow = 8192;
    static constexpr int kSearchStep = 8176;
    // Host files above this size are never taken as volumes.
    static constexpr uint64_t kMaxHostFileBytes = 64u * 1024u * 1024u;

    // `boardSemaphore` serialises every host file access of all volumes.
    EPC_DOSFileStorageDevice(const framework::EString& name, uint16_t id, int minEntries,
                             const framework::EString& hostFile, uint32_t sizeBytes,
                             framework::AMXSemaphore& boardSemaphore, int deviceFlags,
                             uint16_t volumeOptions, uint32_t flushDelayMs, int blockSize,
                             platform::HostStore* store = nullptr);
    ~EPC_DOSFileStorageDevice() override;

    int OpenDevice(int& blockSize, int& blockCount) override;
    int ReadBlock(void* buffer, int block, int offset, int length) override;
    int WriteBlock(const void* buffer, int block, int offset, int length) override;
    int EraseDevice() override;
    int FlushDevice() override;
    // Writes the image as loaded at start or as it stands now beside the
    // host file (".damaged-N"), once per run.
    int KeepDamagedCopy(const std::string& why) override;

    const std::string& HostPath() const { return path_; }
    uint32_t SizeBytes() const { return sizeBytes_; }
    uint64_t ImageOffset() const { return imageOffset_; }
    int DeviceFlags() const { return flags_; }
    bool HasFlushTimer() const { return timer_ != nullptr; }
    // Where an unusable host file was moved before a new volume was made
    // (empty when none was).
    const std::string& KeptAsidePath() const { return keptAside_; }
    // Whether the host file could be read but not written, so that the
    // volume is used read-only.
    bool HostFileReadOnly() const { return hostReadOnly_; }
    bool Dirty() const;

protected:
    void UpdatesEnded() override;

private:
    int OpenLocked(int& blockSize, int& blockCount);
    int SearchImage(uint64_t fileSize);
    int TakeHostFile(uint64_t fileSize);
    int CreateVolume(const std::vector<uint8_t>* previous);
    int KeepAside(const char* tag);
    void RemoveLeftoverTemp();
    int FlushLocked(bool force);
    void OnFlushTimer();
    void RestartFlushTimer();
    bool RangeOk(int block, int offset, int length) const;

    std::string path_;
    uint32_t sizeBytes_;
    framework::AMXSemaphore& board_;
    int flags_;
    uint16_t requestedOptions_;
    uint32_t flushDelayMs_;
    int newBlockSize_;
    platform::HostStore& store_;
    std::unique_ptr<framework::AMXTimer> timer_;

    std::vector<uint8_t> image_;
    uint64_t imageOffset_ = 0;
    int imageBlockSize_ = 0;
    int imageBlockCount_ = 0;
    bool loaded_ = false;
    bool dirty_ = false;
    std::string keptAside_;
    bool hostReadOnly_ = false;
    bool damagedKept_ = false;
};

} // namespace storage
