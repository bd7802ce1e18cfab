// File: a named file on a mounted volume, reached by the path
// "<device>/<name pattern>", with buffered reads and writes.
//
// Writes are undoable until Close: a write session that fails (volume full,
// I/O error) is rolled back, so the previous content of the file stays
// readable and a failed new file leaves no entry behind.
#pragma once

#include "framework/NamedObject.h"
#include "storage/VolumeFormat.h"

#include <cstdint>
#include <map>
#include <vector>

namespace storage {

class FileSystem;
class StorageDevice;

class File : public framework::NamedObject {
public:
    static constexpr uint16_t kClassId = 30136;

    // Open modes.
    static constexpr int kRead = 0x01;
    static constexpr int kWrite = 0x02;
    static constexpr int kAppend = 0x04;
    static constexpr int kCreate = 0x08;
    static constexpr int kStampOnClose = 0x10;
    static constexpr int kModeMask = 0x1F;

    // State flags besides the mode.
    static constexpr int kDeviceFound = 0x0100;
    static constexpr int kEntryFound = 0x0200;
    static constexpr int kEntryChanged = 0x0400;
    static constexpr int kDataChanged = 0x0800;
    static constexpr int kBufferChanged = 0x1000;
    static constexpr int kChecksumMismatch = 0x2000;

    // Seek origins.
    static constexpr int kFromStart = 0;
    static constexpr int kFromCurrent = 1;
    static constexpr int kFromEnd = 2;

    File(FileSystem& fs, const framework::EString& path);
    ~File() override;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    int Open(int mode, int attributes = 0);
    int Close();
    int Read(void* buffer, int length);
    // A dropped status of Write hides lost data.
    [[nodiscard]] int Write(const void* buffer, int length);
    int Seek(int32_t offset, int origin);
    // Deletes the file named by the path (not while it is open anywhere).
    int Remove();

    int Status() const { return status_; }
    bool ChecksumMismatch() const { return (state_ & kChecksumMismatch) != 0; }
    bool IsOpen() const { return open_; }
    int State() const { return state_; }
    uint32_t Size() const { return size_; }
    uint32_t Position() const { return position_; }
    uint32_t TimeStamp() const { return entry_.timeStamp; }
    uint16_t Attributes() const { return entry_.attributes; }
    const framework::EString& DeviceName() const { return deviceName_; }

    void WriteU8(uint8_t v);
    void WriteU16(uint16_t v);
    void WriteU32(uint32_t v);
    void WriteBool(bool v); // u16 0 or 1
    void WriteString(const framework::EString& s);
    uint8_t ReadU8();
    uint16_t ReadU16();
    uint32_t ReadU32();
    bool ReadBool();
    void ReadString(framework::EString& s);

private:
    int Fail(int status);
    int OpenLocked(int mode, int attributes);
    int OpenForWrite(int mode, int attributes);
    int OpenCreate(int attributes);
    int OpenUpdate(int mode);
    int LoadChain();
    int DataChecksum(uint16_t& checksum);
    bool DataChecksumMatches();
    int WriteBack();
    int LoadForRead(uint32_t logical);
    int LoadForWrite(uint32_t logical);
    int CloseLocked();
    int Commit();
    void Rollback();
    void EndSession();

    FileSystem& fs_;
    StorageDevice* device_ = nullptr;
    framework::EString deviceName_;
    int state_ = 0;
    int status_ = 0;
    bool open_ = false;
    volume::DirEntry entry_;
    int index_ = -1;
    uint32_t size_ = 0;
    uint32_t position_ = 0;
    std::vector<uint16_t> chain_; // the file's blocks in order
    bool chainBroken_ = false;
    std::vector<uint8_t> buffer_;
    long bufferBlock_ = -1; // logical block held in the buffer

    // Write session: what Close needs to commit or undo.
    bool session_ = false;
    int failed_ = 0;
    bool createdFresh_ = false; // the entry was made by this open
    bool truncating_ = false;   // content replaced from position 0
    bool systemChanged_ = false;
    size_t originalBlocks_ = 0;
    uint16_t originalTailLink_ = 0;
    std::map<uint32_t, std::vector<uint8_t>> undo_; // original content of overwritten blocks
};

} // namespace storage
