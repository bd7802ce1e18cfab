// ValueStore: where the list keeps its values record; the storage module's
// configuration volume in the instrument, memory in tests and tools.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace settings {

class ValueStore {
public:
    // Records beyond this size are refused as damaged.
    static constexpr size_t kMaxRecordSize = 32768;

    virtual ~ValueStore() = default;
    // The whole record; false when it is missing or damaged.
    virtual bool Read(std::vector<uint8_t>& bytes) = 0;
    // Replaces the record (creating it when missing); false on failure.
    virtual bool Write(const std::vector<uint8_t>& bytes) = 0;
};

// A record held in memory; it counts the writes.
class MemoryValueStore : public ValueStore {
public:
    bool Read(std::vector<uint8_t>& bytes) override;
    bool Write(const std::vector<uint8_t>& bytes) override;

    bool HasRecord() const;
    std::vector<uint8_t> Bytes() const;
    void SetBytes(std::vector<uint8_t> bytes);
    void Remove();
    int WriteCount() const;
    // Makes the next writes fail (a full or broken volume).
    void SetFailWrites(bool fail);

private:
    mutable std::mutex mutex_;
    std::vector<uint8_t> bytes_;
    bool present_ = false;
    bool failWrites_ = false;
    int writes_ = 0;
};

} // namespace settings
