/*
 * Backs a block device with a host file by keeping the volume in image_. Opening fills that image
 * by loading the file, by searching a larger file for this device's header or by building a new
 * volume; until then transfers return kFileNotFound. Reads and writes touch only the image, and a
 * write sets dirty_ and starts the flush timer. FlushLocked later replaces the host file and
 * clears dirty_ when that succeeds. The board semaphore guards the image and its flags: the public
 * entry points take it, and the opening helpers and FlushLocked expect it to be held already.
 */
#include "storage/EPC_DOSFileStorageDevice.h"

#include "framework/AMXSemaphore.h"
#include "framework/AMXTimer.h"
#include "platform/DebugOutput.h"
#include "platform/HostStore.h"
#include "storage/StorageNotices.h"
#include "storage/StorageStatus.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>

namespace storage {

using namespace storage;

namespace {

constexpr uint32_t kDataFileBytes = 0x200000;

// The whole host file name must match, ignoring case, so "DATA.BIN" qualifies but the same name
// behind a directory does not. A match makes the constructor use 0x200000 bytes (2 MiB) in place
// of the size it was given.
bool IsDataFileName(const framework::EString& name) {
    static const char kName[] = "data.bin";
    if (name.Length() != 8) return false;
    for (int i = 0; i < 8; ++i)
        if (std::tolower(static_cast<unsigned char>(name.c_str()[i])) != kName[i]) return false;
    return true;
}

bool AllZero(const std::vector<uint8_t>& bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

} // namespace

EPC_DOSFileStorageDevice::EPC_DOSFileStorageDevice(
    const framework::EString& name, uint16_t id, int minEntries, const framework::EString& hostFile,
    uint32_t sizeBytes, framework::AMXSemaphore& boardSemaphore, int deviceFlags,
    uint16_t volumeOptions, uint32_t flushDelayMs, int blockSize, platform::HostStore* store)
    : StorageDevice(name, id, minEntries, volumeOptions), path_(hostFile.Str()),
      sizeBytes_(IsDataFileName(hostFile) ? kDataFileBytes : sizeBytes), board_(boardSemaphore),
      flags_(deviceFlags), requestedOptions_(volumeOptions), flushDelayMs_(flushDelayMs),
      newBlockSize_(blockSize), store_(store ? *store : platform::HostFiles()) {
    SetClassId(kClassId);
    SetReadOnlyDevice((flags_ & kReadOnly) != 0);
    // Without this flag, or with a zero delay, there is no timer, and changes wait for FlushDevice
    // or the destructor.
    if ((flags_ & kFlushAfterDelay) && flushDelayMs_ > 0) {
        timer_ = std::make_unique<framework::AMXTimer>(
            name.c_str(), [this](framework::AMXTimer&, void*) { OnFlushTimer(); }, false,
            flushDelayMs_, nullptr);
    }
}

EPC_DOSFileStorageDevice::~EPC_DOSFileStorageDevice() {
    // The timer goes first, before the semaphore is taken: its callback takes the same semaphore
    // and uses this object. The flush that follows is forced, so an update still in progress does
    // not hold it back.
    if (timer_) {
        timer_->StopTimer();
        timer_.reset();
    }
    framework::SemaphoreLock lock(board_);
    FlushLocked(true);
}

// ---- opening ----------------------------------------------------------------

int EPC_DOSFileStorageDevice::OpenDevice(int& blockSize, int& blockCount) {
    framework::SemaphoreLock lock(board_);
    try {
        return OpenLocked(blockSize, blockCount);
    } catch (const std::bad_alloc&) {
        // The image is allocated in one piece and can reach 64 MiB, so a failed allocation becomes
        // a status instead of leaving through the caller.
        return kOutOfMemory;
    }
}

// A temporary file of a replacement that never completed (a crash in the
// middle of a flush) is left over; the host file itself is whole.
void EPC_DOSFileStorageDevice::RemoveLeftoverTemp() {
    const std::string temp = platform::TempPath(path_);
    uint64_t size = 0;
    if (store_.Probe(temp, size) != platform::HostStore::Kind::Regular) return;
    if (store_.Remove(temp))
        Notice(std::string(Name(0).c_str()) + ": removed the unfinished " + temp);
}

int EPC_DOSFileStorageDevice::OpenLocked(int& blockSize, int& blockCount) {
    // Once loaded, opening again only reports the block geometry. Rereading the host file here
    // would discard writes that have not been flushed.
    if (!loaded_) {
        if (!(flags_ & (kSearchImage | kReadOnly))) RemoveLeftoverTemp();
        uint64_t size = 0;
        const platform::HostStore::Kind kind = store_.Probe(path_, size);
        int st;
        // The order matters: something that is not a regular file is refused before anything could
        // replace it, and a search never creates a volume, even when the file is missing or empty.
        if (kind == platform::HostStore::Kind::NotRegular)
            st = kAccessRefused;
        else if (flags_ & kSearchImage)
            st = kind == platform::HostStore::Kind::Regular && size > 0 ? SearchImage(size)
                                                                        : kNoDevice;
        else if (kind == platform::HostStore::Kind::Missing || size == 0)
            st = CreateVolume(nullptr);
        else
            st = TakeHostFile(size);
        if (st != kOk) return st;
    }
    blockSize = imageBlockSize_;
    blockCount = imageBlockCount_;
    return kOk;
}

// Scans the file from its end in overlapping windows for this device's
// header; the last window always starts at offset 0.
int EPC_DOSFileStorageDevice::SearchImage(uint64_t fileSize) {
    std::vector<uint8_t> window(kSearchWindow);
    uint64_t start = fileSize > kSearchWindow ? fileSize - kSearchWindow : 0;
    for (;;) {
        const size_t want =
            static_cast<size_t>(std::min<uint64_t>(kSearchWindow, fileSize - start));
        const long got = store_.ReadAt(path_, start, window.data(), want);
        if (got < 0) return kAccessRefused;
        // A header needs 16 bytes in the window, so i runs up to 8176. Windows move back by 8176,
        // which makes the last position of the next window the first of this one and leaves no
        // gap. For a 20000-byte file the windows start at 11808, 3632 and 0.
        for (long i = 0; i + 15 < got; ++i) {
            volume::DeviceHeader h;
            if (volume::GetU16(&window[i]) != volume::kDeviceMagic ||
                !volume::DecodeDeviceHeader(&window[i], h) || h.deviceId != Id() ||
                h.blockSize == 0 || h.blockCount == 0)
                continue;
            const uint64_t at = start + static_cast<uint64_t>(i);
            const uint64_t bytes = static_cast<uint64_t>(h.blockSize) * h.blockCount;
            // A chance match of the header bytes is passed over unless the volume it describes
            // fits in the file: 100 blocks of 512 bytes at offset 1000 need at least 52200 bytes.
            if (bytes > kMaxHostFileBytes || at + bytes > fileSize) continue;
            std::vector<uint8_t> image(static_cast<size_t>(bytes));
            if (store_.ReadAt(path_, at, image.data(), image.size()) != static_cast<long>(bytes))
                return kFormatError;
            image_ = std::move(image);
            imageOffset_ = at;
            imageBlockSize_ = h.blockSize;
            imageBlockCount_ = h.blockCount;
            loaded_ = true;
            return kOk;
        }
        if (start == 0) return kNoDevice;
        start = start > static_cast<uint64_t>(kSearchStep) ? start - kSearchStep : 0;
    }
}

// Takes an existing host file as the volume when it holds this device's
// header; any other content is kept beside under a new name, never
// overwritten.
int EPC_DOSFileStorageDevice::TakeHostFile(uint64_t fileSize) {
    if (!(flags_ & kReadOnly) && !store_.CanWrite(path_)) {
        // Readable but not writable (mode, immutable, read-only mount):
        // used as it is, and the user told that changes will not be kept.
        flags_ |= kReadOnly;
        SetReadOnlyDevice(true);
        hostReadOnly_ = true;
        Notice(std::string(Name(0).c_str()) + ": " + path_ +
               " cannot be written; it is used read-only and changes are not kept");
    }
    const bool readOnly = (flags_ & kReadOnly) != 0;
    // Checked before the buffer is allocated, so an oversized file is moved aside without being
    // read. A read-only device leaves it where it is and reports no device.
    if (fileSize > kMaxHostFileBytes) {
        if (readOnly) return kNoDevice;
        const int st = KeepAside("foreign");
        return st != kOk ? st : CreateVolume(nullptr);
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(fileSize));
    if (store_.ReadAt(path_, 0, bytes.data(), bytes.size()) != static_cast<long>(bytes.size()))
        return kFormatError;
    volume::DeviceHeader h;
    const bool valid =
        bytes.size() >= volume::kHeaderBytes && volume::DecodeDeviceHeader(bytes.data(), h);
    const uint64_t imageBytes = static_cast<uint64_t>(h.blockSize) * h.blockCount;
    if (valid && h.deviceId == Id() && imageBytes > 0 && imageBytes <= fileSize) {
        // The whole file is kept, even when it is longer than the volume in its header, so a flush
        // writes the extra tail back unchanged. RangeOk keeps transfers out of that tail.
        image_ = std::move(bytes);
        imageOffset_ = 0;
        imageBlockSize_ = h.blockSize;
        imageBlockCount_ = h.blockCount;
        loaded_ = true;
        return kOk;
    }
    if (readOnly) return kNoDevice;
    if (valid && h.deviceId != Id()) {
        const int st = KeepAside("foreign");
        return st != kOk ? st : CreateVolume(nullptr);
    }
    // An all-zero file holds nothing worth keeping, so no copy is set aside. What remains is
    // damaged, including a header with the right ID whose size does not fit: 4096 blocks of 512
    // bytes claim 2097152 bytes, too many for a 1000000-byte file.
    if (AllZero(bytes)) return CreateVolume(nullptr);
    const int st = KeepAside("damaged");
    return st != kOk ? st : CreateVolume(&bytes);
}

int EPC_DOSFileStorageDevice::KeepAside(const char* tag) {
    std::string aside;
    // The rename must succeed before a new volume is made, because CreateVolume replaces whatever
    // stands at path_. Callers therefore stop on a status other than kOk.
    if (!store_.RenameAside(path_, tag, aside)) return kAccessRefused;
    keptAside_ = aside;
    Notice(std::string(Name(0).c_str()) + ": " + path_ + " was not a volume; kept as " + aside);
    return kOk;
}

int EPC_DOSFileStorageDevice::KeepDamagedCopy(const std::string& why) {
    framework::SemaphoreLock lock(board_);
    // kOk here means there was nothing to do, not that a copy was written. damagedKept_ is set
    // only after a successful copy, so a failed attempt can be repeated by a later call.
    if (damagedKept_ || !loaded_ || (flags_ & kReadOnly)) return kOk;
    std::string aside;
    if (!store_.WriteAside(path_, "damaged", image_.data(), image_.size(), aside)) {
        Notice(std::string(Name(0).c_str()) + ": " + path_ + ": " + why +
               ", and no copy could be kept; left as it is");
        return kAccessRefused;
    }
    damagedKept_ = true;
    keptAside_ = aside;
    Notice(std::string(Name(0).c_str()) + ": " + path_ + ": " + why + "; kept as " + aside);
    return kOk;
}

// A new image: zeros, the device header and, from a damaged file of a
// two-copy volume, whatever stood where the factory copy belongs (the mount
// checks it before use).
int EPC_DOSFileStorageDevice::CreateVolume(const std::vector<uint8_t>* previous) {
    if (flags_ & kReadOnly) return kNoDevice;
    const int b = newBlockSize_;
    if (b < 1 || b > volume::kMaxBlockSize) return kFormatError;
    // The header stores the block count in 16 bits. A size of 2 MiB gives 4096 blocks of 512
    // bytes, but with 16-byte blocks it would need 131072 and is refused.
    const uint32_t n = sizeBytes_ / static_cast<uint32_t>(b);
    if (n < 1 || n > 0xFFFF || sizeBytes_ < static_cast<uint32_t>(volume::kHeaderBytes))
        return kFormatError;
    image_.assign(sizeBytes_, 0);
    if (previous && (requestedOptions_ & volume::kTwoCopies)) {
        // The factory copy starts at block n / 2. With 4096 blocks of 512 bytes that is offset
        // 1048576, so a 1500000-byte file supplies 451424 bytes and the rest stays zero. A file
        // that ends before the half supplies nothing.
        const size_t half = static_cast<size_t>(n / 2) * static_cast<size_t>(b);
        const size_t end = std::min(previous->size(), static_cast<size_t>(n) * b);
        if (end > half) std::memcpy(&image_[half], previous->data() + half, end - half);
    }
    volume::DeviceHeader h;
    h.blockSize = static_cast<uint16_t>(b);
    h.blockCount = static_cast<uint16_t>(n);
    h.deviceId = Id();
    volume::EncodeDeviceHeader(h, image_.data());
    imageOffset_ = 0;
    imageBlockSize_ = b;
    imageBlockCount_ = static_cast<int>(n);
    // Both flags must be set before the flush, which otherwise does nothing and returns kOk. If
    // the host file cannot be written they are undone, so the next open starts from the beginning.
    loaded_ = true;
    dirty_ = true;
    if (FlushLocked(true) != kOk) {
        loaded_ = false;
        dirty_ = false;
        image_.clear();
        return kAccessRefused;
    }
    return kOk;
}

// ---- transfers --------------------------------------------------------------

bool EPC_DOSFileStorageDevice::RangeOk(int block, int offset, int length) const {
    // Only the end of the volume limits a transfer; it may cross block boundaries. With 4096
    // blocks of 512 bytes, block 4095 at offset 500 takes 12 bytes and refuses 13. The sums are
    // made in 64 bits so that large arguments cannot wrap.
    if (block < 0 || offset < 0 || length <= 0 || imageBlockSize_ <= 0) return false;
    const uint64_t start = static_cast<uint64_t>(block) * imageBlockSize_ + offset;
    const uint64_t end = static_cast<uint64_t>(imageBlockCount_) * imageBlockSize_;
    return start + static_cast<uint64_t>(length) <= end;
}

int EPC_DOSFileStorageDevice::ReadBlock(void* buffer, int block, int offset, int length) {
    if (!buffer) return kFormatError;
    framework::SemaphoreLock lock(board_);
    // Tested before the range because EraseDevice empties the image but leaves the block geometry
    // set, so RangeOk alone would still accept the block.
    if (!loaded_) return kFileNotFound;
    if (!RangeOk(block, offset, length)) return kFormatError;
    const size_t at = static_cast<size_t>(block) * imageBlockSize_ + offset;
    std::memcpy(buffer, &image_[at], static_cast<size_t>(length));
    return kOk;
}

int EPC_DOSFileStorageDevice::WriteBlock(const void* buffer, int block, int offset, int length) {
    if (!buffer) return kFormatError;
    {
        framework::SemaphoreLock lock(board_);
        if (flags_ & kReadOnly) return kAccessRefused;
        if (!loaded_) return kFileNotFound;
        if (!RangeOk(block, offset, length)) return kFormatError;
        const size_t at = static_cast<size_t>(block) * imageBlockSize_ + offset;
        std::memcpy(&image_[at], buffer, static_cast<size_t>(length));
        dirty_ = true;
    }
    // Outside the board semaphore: the timer callback takes it.
    RestartFlushTimer();
    return kOk;
}

int EPC_DOSFileStorageDevice::EraseDevice() {
    framework::SemaphoreLock lock(board_);
    const size_t size = image_.size();
    loaded_ = false;
    dirty_ = false;
    image_.clear();
    // With the file gone, the next open builds a new volume. The zeros written when deletion fails
    // lead to the same result, since TakeHostFile treats an all-zero file as empty.
    if (store_.Remove(path_)) return kOk;
    // The host refused to delete it: leave nothing of the volume behind.
    std::vector<uint8_t> zeros(size, 0);
    return store_.ReplaceAtomically(path_, zeros.data(), zeros.size()) ? kOk : kFormatError;
}

// ---- flushing ---------------------------------------------------------------

bool EPC_DOSFileStorageDevice::Dirty() const {
    framework::SemaphoreLock lock(board_);
    return dirty_;
}

int EPC_DOSFileStorageDevice::FlushDevice() {
    framework::SemaphoreLock lock(board_);
    return FlushLocked(false);
}

// Without `force`, an update in progress defers the flush: its end
// restarts the timer.
int EPC_DOSFileStorageDevice::FlushLocked(bool force) {
    // kOk also covers the cases where nothing was written: no changes, no volume, a read-only
    // device or a deferred flush. Dirty() tells whether changes are still waiting.
    if (!dirty_ || !loaded_ || (flags_ & kReadOnly)) return kOk;
    if (!force && UpdateInProgress()) return kOk;
    if (!store_.ReplaceAtomically(path_, image_.data(), image_.size())) return kFormatError;
    // Cleared only after the replacement succeeded; a failed flush leaves the changes marked for
    // the next attempt.
    dirty_ = false;
    return kOk;
}

void EPC_DOSFileStorageDevice::OnFlushTimer() {
    int st;
    {
        framework::SemaphoreLock lock(board_);
        st = FlushLocked(false);
    }
    // Handled after the semaphore is released, as in WriteBlock, so the timer is restarted without
    // holding the lock its callback needs.
    if (st != kOk) {
        platform::DebugOutput(std::string(Name(0).c_str()) + ": flush of " + path_ + " failed\n");
        RestartFlushTimer(); // try again after another delay
    }
}

void EPC_DOSFileStorageDevice::RestartFlushTimer() {
    if (timer_) timer_->StartTimer(flushDelayMs_);
}

void EPC_DOSFileStorageDevice::UpdatesEnded() {
    // A timer that fired during the update wrote nothing and did not restart itself, so the
    // deferred flush is scheduled here. Dirty() releases the semaphore before the timer starts.
    if (Dirty()) RestartFlushTimer();
}

} // namespace storage
