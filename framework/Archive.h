// Archive: the byte stream every Serialize reads from and writes to.
//
// The storage module's SerialArchive implements it over a volume file;
// MemoryArchive implements it over a byte vector (resource builder, tests).
// All multi-byte values are little-endian.
#pragma once

#include <cstdint>

namespace framework {

class EString;

class Archive {
public:
    // Mode bits: storing, and loading with member creation.
    static constexpr int kStoring = 0x1;
    static constexpr int kCreateMembers = 0x2;

    virtual ~Archive() = default;

    // Transfer up to `length` bytes; return the count moved. A short
    // transfer sets the error state.
    virtual int ReadBytes(void* buffer, int length) = 0;
    virtual int WriteBytes(const void* buffer, int length) = 0;
    // Moves the position by `delta` bytes from the current one.
    virtual bool SeekRelative(int delta) = 0;
    virtual bool HasError() const = 0;

    int Mode() const { return mode_; }
    void SetMode(int mode) { mode_ = mode; }
    bool IsStoring() const { return (mode_ & kStoring) != 0; }

    void WriteU8(uint8_t v);
    void WriteU16(uint16_t v);
    void WriteU32(uint32_t v);
    void WriteI32(int32_t v) { WriteU32(static_cast<uint32_t>(v)); }
    void WriteFloat(float v);
    void WriteBool(bool v); // u16 0 or 1
    void WriteString(const EString& s);

    uint8_t ReadU8();
    uint16_t ReadU16();
    uint32_t ReadU32();
    int32_t ReadI32() { return static_cast<int32_t>(ReadU32()); }
    float ReadFloat();
    bool ReadBool();
    void ReadString(EString& s);

private:
    int mode_ = kCreateMembers;
};

} // namespace framework
