// MemoryArchive: an Archive over an in-memory byte vector.
#pragma once

#include "framework/Archive.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace framework {

class MemoryArchive : public Archive {
public:
    MemoryArchive() { SetMode(kStoring); }
    explicit MemoryArchive(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {
        SetMode(kCreateMembers);
    }

    int ReadBytes(void* buffer, int length) override;
    int WriteBytes(const void* buffer, int length) override;
    bool SeekRelative(int delta) override;
    bool HasError() const override { return error_; }

    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    size_t GetPosition() const { return pos_; }
    void Rewind() {
        pos_ = 0;
        error_ = false;
    }

private:
    std::vector<uint8_t> bytes_;
    size_t pos_ = 0;
    bool error_ = false;
};

} // namespace framework
