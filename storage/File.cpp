#include "storage/File.h"

#include "framework/Crc16.h"
#include "framework/DateTime.h"
#include "storage/FileSystem.h"
#include "storage/StorageDevice.h"
#include "storage/StorageStatus.h"

#include <algorithm>
#include <cstring>

namespace storage {

using namespace storage;
using namespace volume;

namespace {

framework::EString DeviceOf(const framework::EString& path) {
    const int slash = path.FindFirst('/');
    return slash < 0 ? path : path.Left(slash);
}

framework::EString NameOf(const framework::EString& path) {
    const int slash = path.FindFirst('/');
    return slash < 0 ? framework::EString() : path.Mid(slash + 1);
}

} // namespace

File::File(FileSystem& fs, const framework::EString& path)
    : framework::NamedObject(NameOf(path), 0), fs_(fs), deviceName_(DeviceOf(path)) {
    SetClassId(kClassId);
    FileSystemLock lock(fs_);
    device_ = fs_.FindDevice(deviceName_);
    if (!device_) return;
    state_ |= kDeviceFound;
    index_ = device_->FindEntry(0, PrimaryName());
    if (index_ >= 0 && device_->ReadEntry(index_, entry_) == kOk) {
        state_ |= kEntryFound;
        size_ = entry_.size;
    } else {
        status_ = kFileNotFound;
    }
}

File::~File() {
    Close();
}

int File::Fail(int status) {
    status_ = status;
    return status;
}

// ---- opening ----------------------------------------------------------------

int File::Open(int mode, int attributes) {
    FileSystemLock lock(fs_);
    if (open_) CloseLocked();
    state_ = 0;
    status_ = kOk;
    size_ = 0;
    position_ = 0;
    index_ = -1;
    entry_ = DirEntry();
    chain_.clear();
    chainBroken_ = false;
    bufferBlock_ = -1;
    const int st = OpenLocked(mode, attributes);
    if (st != kOk) {
        EndSession();
        return Fail(st);
    }
    state_ |= mode & kModeMask;
    open_ = true;
    device_->SetOpenMark(index_, true);
    buffer_.assign(static_cast<size_t>(device_->BlockSize()), 0);
    position_ = (mode & kAppend) ? size_ : 0;
    return kOk;
}

int File::OpenLocked(int mode, int attributes) {
    // The device is looked up at every open: volumes come and go.
    device_ = fs_.FindDevice(deviceName_);
    if (!device_ || !device_->IsMounted()) return kNoDevice;
    state_ |= kDeviceFound;
    if (!(mode & (kRead | kWrite | kAppend))) return kInvalidArgument;
    index_ = device_->FindEntry(0, PrimaryName());
    if (index_ >= 0) {
        if (device_->TableAttributes(index_) & kOpenMark) return kAccessRefused;
        const int st = device_->ReadEntry(index_, entry_);
        if (st != kOk) return st;
        state_ |= kEntryFound;
        size_ = entry_.size;
    }
    if (mode & (kWrite | kAppend)) return OpenForWrite(mode, attributes);
    if (index_ < 0) return kFileNotFound;
    LoadChain();
    if ((entry_.attributes & kChecksummed) && !DataChecksumMatches()) state_ |= kChecksumMismatch;
    return kOk;
}

int File::OpenForWrite(int mode, int attributes) {
    if (device_->IsReadOnlyVolume()) return kAccessRefused;
    device_->BeginUpdate();
    session_ = true;
    failed_ = 0;
    createdFresh_ = false;
    truncating_ = false;
    systemChanged_ = false;
    undo_.clear();
    int st;
    if (mode & kCreate)
        st = OpenCreate(attributes);
    else if (index_ < 0)
        st = kFileNotFound;
    else if (entry_.attributes & kReadOnlyFile)
        st = kAccessRefused;
    else
        st = OpenUpdate(mode);
    if (st != kOk) return st;
    originalBlocks_ = chain_.size();
    originalTailLink_ = 0;
    if (!chain_.empty()) st = device_->NextBlock(chain_.back(), originalTailLink_);
    return st;
}

// Replaces the file. An existing file keeps its entry and blocks until
// Close commits the new content, so a failed write loses nothing.
int File::OpenCreate(int attributes) {
    const framework::EString& name = PrimaryName();
    DirEntry fresh;
    fresh.SetName(name.c_str(), name.Length());
    fresh.attributes = static_cast<uint16_t>((attributes & 0x46) | kInUse);
    fresh.timeStamp = framework::DateTime::Now().Seconds();
    fresh.checksum = (fresh.attributes & kChecksummed) ? 0xFFFF : 0;
    if (index_ >= 0) {
        LoadChain();
        entry_ = fresh;
        size_ = 0;
        truncating_ = true;
        state_ |= kEntryChanged;
        return kOk;
    }
    index_ = device_->FindUnusedEntry();
    if (index_ < 0) return kDirectoryFull;
    entry_ = fresh;
    size_ = 0;
    int st = device_->WriteEntry(index_, entry_);
    if (st == kOk) st = device_->WriteSystemChecksum();
    if (st != kOk) return st;
    createdFresh_ = true;
    state_ |= kEntryFound;
    return kOk;
}

// An update of a file whose data no longer matches its checksum (or whose
// chain is broken) starts from an empty file: rewriting part of damaged
// data and checksumming the whole would pass the damage off as valid.
int File::OpenUpdate(int mode) {
    LoadChain();
    bool damaged = chainBroken_;
    if (entry_.attributes & kChecksummed) {
        if (!DataChecksumMatches()) {
            state_ |= kChecksumMismatch;
            damaged = true;
        }
    }
    if (!damaged) return kOk;
    if (mode & kAppend) return kFormatError;
    size_ = 0;
    truncating_ = true;
    state_ |= kEntryChanged;
    return kOk;
}

int File::LoadChain() {
    const uint32_t b = static_cast<uint32_t>(device_->BlockSize());
    const uint32_t blocks = entry_.size / b + (entry_.size % b ? 1 : 0);
    const int st = device_->WalkChain(entry_.firstBlock, blocks, chain_);
    chainBroken_ = st != kOk;
    return st;
}

// CRC-16 of the first size_ bytes along the chain.
int File::DataChecksum(uint16_t& checksum) {
    const uint32_t b = static_cast<uint32_t>(device_->BlockSize());
    std::vector<uint8_t> block(b);
    framework::Crc16 crc;
    uint32_t left = size_;
    for (size_t i = 0; i < chain_.size() && left > 0; ++i) {
        const uint32_t n = std::min(left, b);
        const int st = device_->ReadData(chain_[i], 0, block.data(), static_cast<int>(n));
        if (st != kOk) return st;
        crc.Update(block.data(), n);
        left -= n;
    }
    checksum = crc.Value();
    return left == 0 ? kOk : kFormatError;
}

bool File::DataChecksumMatches() {
    uint16_t checksum = 0;
    return !chainBroken_ && DataChecksum(checksum) == kOk && checksum == entry_.checksum;
}

// ---- transfers --------------------------------------------------------------

int File::WriteBack() {
    if (!(state_ & kBufferChanged) || bufferBlock_ < 0) return kOk;
    const int st = device_->WriteData(chain_[static_cast<size_t>(bufferBlock_)], 0, buffer_.data(),
                                      device_->BlockSize());
    if (st == kOk) state_ &= ~kBufferChanged;
    return st;
}

int File::LoadForRead(uint32_t logical) {
    if (bufferBlock_ == static_cast<long>(logical)) return kOk;
    int st = WriteBack();
    if (st != kOk) return st;
    if (logical >= chain_.size()) return kFormatError; // broken chain
    st = device_->ReadData(chain_[logical], 0, buffer_.data(), device_->BlockSize());
    bufferBlock_ = st == kOk ? static_cast<long>(logical) : -1;
    return st;
}

int File::LoadForWrite(uint32_t logical) {
    const int b = device_->BlockSize();
    if (logical < originalBlocks_ && !undo_.count(logical)) {
        std::vector<uint8_t> original(static_cast<size_t>(b));
        const int st = device_->ReadData(chain_[logical], 0, original.data(), b);
        if (st != kOk) return st;
        undo_.emplace(logical, std::move(original));
    }
    if (bufferBlock_ == static_cast<long>(logical)) return kOk;
    int st = WriteBack();
    if (st != kOk) return st;
    if (logical >= chain_.size()) {
        uint16_t block = 0;
        st = device_->AllocateBlock(chain_.empty() ? 0 : chain_.back(), block);
        if (st != kOk) return st;
        systemChanged_ = true;
        chain_.push_back(block);
        std::fill(buffer_.begin(), buffer_.end(), 0);
    } else if (static_cast<uint64_t>(logical) * b < size_) {
        st = device_->ReadData(chain_[logical], 0, buffer_.data(), b);
        if (st != kOk) return st;
    } else {
        std::fill(buffer_.begin(), buffer_.end(), 0); // beyond the end: no data yet
    }
    bufferBlock_ = static_cast<long>(logical);
    return kOk;
}

int File::Read(void* buffer, int length) {
    FileSystemLock lock(fs_);
    if (!open_ || !(state_ & kRead)) {
        Fail(kAccessRefused);
        return 0;
    }
    if (!buffer || length < 0) {
        Fail(kInvalidArgument);
        return 0;
    }
    status_ = kOk;
    const uint32_t b = static_cast<uint32_t>(device_->BlockSize());
    uint32_t want = std::min<uint32_t>(static_cast<uint32_t>(length), size_ - position_);
    auto* out = static_cast<uint8_t*>(buffer);
    int done = 0;
    while (want > 0) {
        const int st = LoadForRead(position_ / b);
        if (st != kOk) {
            Fail(st);
            break;
        }
        const uint32_t offset = position_ % b;
        const uint32_t n = std::min(want, b - offset);
        std::memcpy(out + done, &buffer_[offset], n);
        done += static_cast<int>(n);
        position_ += n;
        want -= n;
    }
    return done;
}

int File::Write(const void* buffer, int length) {
    FileSystemLock lock(fs_);
    if (!open_ || !(state_ & (kWrite | kAppend))) {
        Fail(kAccessRefused);
        return 0;
    }
    if (failed_) return 0; // the session has failed; Close undoes it
    if (!buffer || length < 0) {
        Fail(kInvalidArgument);
        return 0;
    }
    if (!device_->IsMounted()) {
        failed_ = kNoDevice;
        Fail(kNoDevice);
        return 0;
    }
    const uint32_t b = static_cast<uint32_t>(device_->BlockSize());
    const auto* in = static_cast<const uint8_t*>(buffer);
    int done = 0;
    uint32_t left = static_cast<uint32_t>(length);
    while (left > 0) {
        if (position_ > 0xFFFFFFFFu - left) {
            failed_ = kVolumeFull;
            break;
        }
        const int st = LoadForWrite(position_ / b);
        if (st != kOk) {
            failed_ = st;
            break;
        }
        const uint32_t offset = position_ % b;
        const uint32_t n = std::min(left, b - offset);
        std::memcpy(&buffer_[offset], in + done, n);
        state_ |= kBufferChanged | kDataChanged;
        done += static_cast<int>(n);
        position_ += n;
        left -= n;
        if (position_ > size_) {
            size_ = position_;
            state_ |= kEntryChanged;
        }
    }
    status_ = failed_;
    return done;
}

int File::Seek(int32_t offset, int origin) {
    FileSystemLock lock(fs_);
    if (!open_ || !(state_ & (kRead | kWrite)) || (state_ & kAppend)) return Fail(kAccessRefused);
    int64_t target;
    switch (origin) {
    case kFromStart:
        target = offset;
        break;
    case kFromCurrent:
        target = static_cast<int64_t>(position_) + offset;
        break;
    case kFromEnd:
        target = static_cast<int64_t>(size_) + offset;
        break;
    default:
        return Fail(kInvalidArgument);
    }
    if (target < 0 || target > static_cast<int64_t>(size_)) return Fail(kInvalidArgument);
    position_ = static_cast<uint32_t>(target);
    return Fail(kOk);
}

// ---- closing ----------------------------------------------------------------

int File::Close() {
    FileSystemLock lock(fs_);
    if (!open_) return status_;
    return CloseLocked();
}

int File::CloseLocked() {
    int result = status_;
    if (session_) {
        if (!device_->IsMounted()) {
            result = kNoDevice; // invalidated meanwhile: touch nothing
        } else {
            if (!failed_) failed_ = WriteBack();
            if (failed_) {
                Rollback();
                result = failed_;
            } else {
                result = Commit();
            }
        }
        EndSession();
    }
    device_->SetOpenMark(index_, false);
    open_ = false;
    buffer_.clear();
    buffer_.shrink_to_fit();
    bufferBlock_ = -1;
    state_ &= ~(kModeMask | kBufferChanged);
    return Fail(result);
}

int File::Commit() {
    const uint32_t b = static_cast<uint32_t>(device_->BlockSize());
    const size_t need = size_ / b + (size_ % b ? 1 : 0);
    int st = kOk;
    if (truncating_ && chain_.size() > need) {
        st = device_->FreeChain(chain_[need], chain_.back());
        if (st == kOk && need > 0) st = device_->SetLink(chain_[need - 1], 0);
        chain_.resize(need);
        systemChanged_ = true;
    }
    if (st == kOk && ((state_ & kDataChanged) || truncating_)) {
        if (entry_.attributes & kChecksummed) st = DataChecksum(entry_.checksum);
        if ((state_ & kDataChanged) && (state_ & kStampOnClose))
            entry_.timeStamp = framework::DateTime::Now().Seconds();
        state_ |= kEntryChanged;
    }
    if (st == kOk && (state_ & kEntryChanged)) {
        entry_.size = size_;
        entry_.firstBlock = need ? chain_.front() : 0;
        entry_.lastBlock = need ? chain_[need - 1] : 0;
        st = device_->WriteEntry(index_, entry_);
        systemChanged_ = true;
    }
    if (systemChanged_) {
        const int cst = device_->WriteSystemChecksum();
        if (st == kOk) st = cst;
    }
    state_ &= ~(kEntryChanged | kDataChanged);
    return st;
}

// Puts the volume back as it was at Open: original block contents, blocks
// taken since returned to the free chain, a new entry removed.
void File::Rollback() {
    const int b = device_->BlockSize();
    for (const auto& [logical, bytes] : undo_)
        device_->WriteData(chain_[logical], 0, bytes.data(), b);
    if (chain_.size() > originalBlocks_) {
        if (originalBlocks_ > 0) device_->SetLink(chain_[originalBlocks_ - 1], originalTailLink_);
        device_->FreeChain(chain_[originalBlocks_], chain_.back());
        chain_.resize(originalBlocks_);
        systemChanged_ = true;
    }
    if (createdFresh_) {
        device_->DeleteEntry(index_);
        systemChanged_ = true;
    }
    if (systemChanged_) device_->WriteSystemChecksum();
    state_ &= ~(kEntryChanged | kDataChanged);
}

void File::EndSession() {
    if (session_ && device_) device_->EndUpdate();
    session_ = false;
    undo_.clear();
}

int File::Remove() {
    FileSystemLock lock(fs_);
    if (open_) return Fail(kAccessRefused);
    device_ = fs_.FindDevice(deviceName_);
    if (!device_ || !device_->IsMounted()) return Fail(kNoDevice);
    if (device_->IsReadOnlyVolume()) return Fail(kAccessRefused);
    const int index = device_->FindEntry(0, PrimaryName());
    if (index < 0) return Fail(kFileNotFound);
    if (device_->TableAttributes(index) & (kOpenMark | kReadOnlyFile)) return Fail(kAccessRefused);
    device_->BeginUpdate();
    const int st = device_->DeleteEntry(index);
    device_->EndUpdate();
    return Fail(st);
}

// ---- typed values -----------------------------------------------------------

// The typed writes leave a failure in Status(), which their callers check
// once after the whole record.
void File::WriteU8(uint8_t v) {
    static_cast<void>(Write(&v, 1));
}

void File::WriteU16(uint16_t v) {
    uint8_t raw[2];
    PutU16(raw, v);
    static_cast<void>(Write(raw, 2));
}

void File::WriteU32(uint32_t v) {
    uint8_t raw[4];
    PutU32(raw, v);
    static_cast<void>(Write(raw, 4));
}

void File::WriteBool(bool v) {
    WriteU16(v ? 1 : 0);
}

void File::WriteString(const framework::EString& s) {
    const int n = std::min(s.Length(), 0xFFFF);
    if (n > 254) {
        WriteU8(255);
        WriteU16(static_cast<uint16_t>(n));
    } else {
        WriteU8(static_cast<uint8_t>(n));
    }
    if (n > 0) static_cast<void>(Write(s.c_str(), n));
}

// The typed readers start from zeroed storage, so missing bytes read as 0. At the end of the file
// the status stays kOk, and a 0 alone does not show whether a value was there.
uint8_t File::ReadU8() {
    uint8_t v = 0;
    Read(&v, 1);
    return v;
}

uint16_t File::ReadU16() {
    uint8_t raw[2] = {};
    Read(raw, 2);
    return GetU16(raw);
}

uint32_t File::ReadU32() {
    uint8_t raw[4] = {};
    Read(raw, 4);
    return GetU32(raw);
}

bool File::ReadBool() {
    return ReadU16() != 0;
}

void File::ReadString(framework::EString& s) {
    uint32_t n = ReadU8();
    if (n == 255) n = ReadU16();
    n = std::min(n, size_ - std::min(position_, size_));
    std::vector<char> text(n);
    const int got = n ? Read(text.data(), static_cast<int>(n)) : 0;
    s = framework::EString(std::string_view(text.data(), static_cast<size_t>(got)));
}

} // namespace storage
