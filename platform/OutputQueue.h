// OutputQueue: the bytes waiting to be written to one connection, kept in
// blocks so that a single gathered write can take all of them and each block
// is freed as soon as it has been written, even while the queue never runs
// empty.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace platform {

class OutputQueue {
public:
    static constexpr size_t kBlockBytes = 64u << 10;

    size_t Size() const { return size_; }
    // Adds bytes behind those queued, filling the last block first.
    void Append(const char* data, size_t count);
    // The queued bytes in order, as at most `max` pieces (the first ones
    // when there are more); returns how many pieces it gave.
    size_t Gather(std::string_view* pieces, size_t max) const;
    // Drops the first `count` bytes (at most Size()). A last block that
    // empties keeps its room for what comes next.
    void Consume(size_t count);
    // Drops everything and frees the room.
    void Clear();

private:
    std::deque<std::string> blocks_;
    size_t frontDone_ = 0; // bytes of the first block already written
    size_t size_ = 0;
};

} // namespace platform
