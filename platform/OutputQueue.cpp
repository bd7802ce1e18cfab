/*
 * Holds pending bytes in a deque of strings of at most kBlockBytes each: Append fills the last
 * block, Gather hands out views of the bytes still pending, and Consume drops them from the front.
 * frontDone_ counts the front block's bytes already consumed, and size_ leaves them out. Use the
 * views from Gather before the queue next changes.
 */
#include "platform/OutputQueue.h"

#include <algorithm>

namespace platform {

void OutputQueue::Append(const char* data, size_t count) {
    while (count > 0) {
        if (blocks_.empty() || blocks_.back().size() == kBlockBytes) blocks_.emplace_back();
        std::string& last = blocks_.back();
        const size_t take = std::min(count, kBlockBytes - last.size());
        // A block grows as a string does, but never past its bound.
        if (last.capacity() < last.size() + take)
            last.reserve(std::min(kBlockBytes, std::max(last.size() + take, 2 * last.capacity())));
        last.append(data, take);
        data += take;
        count -= take;
        size_ += take;
    }
}

size_t OutputQueue::Gather(std::string_view* pieces, size_t max) const {
    size_t n = 0;
    size_t skip = frontDone_;
    for (const std::string& block : blocks_) {
        if (n == max) break;
        if (block.size() > skip) pieces[n++] = std::string_view(block).substr(skip);
        skip = 0;
    }
    return n;
}

void OutputQueue::Consume(size_t count) {
    count = std::min(count, size_);
    size_ -= count;
    while (count > 0) {
        std::string& front = blocks_.front();
        const size_t left = front.size() - frontDone_;
        // With blocks of 10 and 5 bytes and frontDone_ at 4, Consume(8) uses up the 6 left, drops
        // that block and ends with frontDone_ at 2.
        if (count < left) {
            frontDone_ += count;
            return;
        }
        count -= left;
        frontDone_ = 0;
        if (blocks_.size() == 1)
            front.clear();
        else
            blocks_.pop_front();
    }
}

void OutputQueue::Clear() {
    std::deque<std::string>().swap(blocks_);
    frontDone_ = 0;
    size_ = 0;
}

} // namespace platform
