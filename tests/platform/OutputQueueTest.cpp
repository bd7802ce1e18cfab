// The output queue gives back exactly the bytes appended, in order, however
// appends and partial writes fall across its blocks, and never more pieces
// than a write may take.
#include "platform/OutputQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::OutputQueue;
constexpr size_t kBlock = OutputQueue::kBlockBytes;

// Bytes that differ from one offset to the next, so that a lost, doubled or
// misplaced piece shows.
std::string Pattern(size_t from, size_t count) {
    std::string s(count, '\0');
    for (size_t i = 0; i < count; ++i)
        s[i] = static_cast<char>('A' + (from + i) % 53);
    return s;
}

std::string Joined(const OutputQueue& q, size_t max = 64) {
    std::vector<std::string_view> pieces(max);
    const size_t n = q.Gather(pieces.data(), max);
    std::string all;
    for (size_t i = 0; i < n; ++i) {
        EXPECT_FALSE(pieces[i].empty());
        EXPECT_LE(pieces[i].size(), kBlock);
        all.append(pieces[i]);
    }
    return all;
}

TEST(OutputQueue, WritesOfAnySizeAcrossBlocksGiveBackTheBytesInOrder) {
    // Each step appends, then writes (consumes) part of what is queued.
    const struct {
        const char* name;
        std::vector<std::pair<size_t, size_t>> steps; // {append, consume}
    } cases[] = {
        {"small replies written whole", {{10, 10}, {20, 20}, {1, 1}}},
        {"small replies written in part", {{10, 3}, {20, 7}, {5, 25}}},
        {"one append of several blocks", {{3 * kBlock + 17, 0}, {0, kBlock + 5}, {0, 2 * kBlock}}},
        {"a write ending on a block boundary", {{2 * kBlock, kBlock}, {10, kBlock}, {0, 10}}},
        {"appends filling the last block while its front goes",
         {{kBlock - 1, kBlock - 2}, {3, 2}, {kBlock, kBlock}}},
        {"a write of more than is queued", {{100, 1000}, {5, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OutputQueue q;
        size_t appended = 0;
        size_t written = 0;
        for (const auto& [add, take] : c.steps) {
            q.Append(Pattern(appended, add).data(), add);
            appended += add;
            const size_t consumed = std::min(take, appended - written);
            q.Consume(take);
            written += consumed;
            ASSERT_EQ(q.Size(), appended - written);
            ASSERT_EQ(Joined(q), Pattern(written, appended - written));
        }
    }
}

TEST(OutputQueue, GatherGivesAtMostTheRoomItHasAndClearEmptiesIt) {
    OutputQueue q;
    q.Append(Pattern(0, 5 * kBlock).data(), 5 * kBlock);
    q.Consume(1);
    EXPECT_EQ(Joined(q, 2), Pattern(1, 2 * kBlock - 1)); // the first two blocks
    EXPECT_EQ(Joined(q, 0), "");
    q.Clear();
    EXPECT_EQ(q.Size(), 0u);
    EXPECT_EQ(Joined(q), "");
    q.Append("after", 5);
    EXPECT_EQ(Joined(q), "after");
}

} // namespace
