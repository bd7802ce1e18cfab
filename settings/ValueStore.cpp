/*
 * Keeps the values record in memory behind a mutex, with a write counter and a switch that makes
 * writes fail. Whether a record exists is tracked apart from its bytes, so an empty record differs
 * from none.
 */
#include "settings/ValueStore.h"

namespace settings {

bool MemoryValueStore::Read(std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The caller's vector is left untouched when there is no record.
    if (!present_) return false;
    bytes = bytes_;
    return true;
}

bool MemoryValueStore::Write(const std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A refused write keeps the previous record and is not counted.
    if (failWrites_) return false;
    bytes_ = bytes;
    present_ = true;
    ++writes_;
    return true;
}

bool MemoryValueStore::HasRecord() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return present_;
}

std::vector<uint8_t> MemoryValueStore::Bytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
}

// Places a record directly, bypassing the failure switch and the write counter.
void MemoryValueStore::SetBytes(std::vector<uint8_t> bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    bytes_ = std::move(bytes);
    present_ = true;
}

void MemoryValueStore::Remove() {
    std::lock_guard<std::mutex> lock(mutex_);
    bytes_.clear();
    present_ = false;
}

int MemoryValueStore::WriteCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return writes_;
}

void MemoryValueStore::SetFailWrites(bool fail) {
    std::lock_guard<std::mutex> lock(mutex_);
    failWrites_ = fail;
}

} // namespace settings
