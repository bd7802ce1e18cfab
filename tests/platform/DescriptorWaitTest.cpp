// The descriptor wait keeps instrument time: on the manual clock its
// deadline passes when the test advances through it, its waiting thread
// counts as blocked meanwhile, and a ready descriptor or a wake ends it at
// once.
#include "platform/DescriptorWait.h"
#include "platform/Clock.h"
#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <atomic>

namespace {

class DescriptorWaitTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ResetClockForTests();
        platform::UseManualClock();
        ASSERT_EQ(::pipe(pipe_), 0);
    }
    void TearDown() override {
        ::close(pipe_[0]);
        ::close(pipe_[1]);
        platform::ResetClockForTests();
    }
    // Waits on the pipe's reading end in an instrument thread.
    void WaitOnPipe(uint64_t ms) {
        ASSERT_TRUE(thread_.Start([this, ms] {
            pollfd fds[2] = {{pipe_[0], POLLIN, 0}, {}};
            const platform::InstrumentTime deadline =
                ms == 0 ? platform::kNoDeadline : platform::InstrumentAfterMs(ms);
            result_.store(wait_.Wait(fds, 1, deadline));
            endedAtMs_.store(platform::MonotonicMs());
            ended_.store(true);
        }));
        platform::AdvanceClockMs(0); // returns once the thread waits
    }

    int pipe_[2] = {-1, -1};
    platform::DescriptorWait wait_;
    platform::Thread thread_;
    std::atomic<int> result_{-2};
    std::atomic<uint64_t> endedAtMs_{0};
    std::atomic<bool> ended_{false};
};

TEST_F(DescriptorWaitTest, ItsDeadlinePassesOnlyWhenTheClockIsAdvancedThroughIt) {
    const uint64_t start = platform::MonotonicMs();
    WaitOnPipe(1000);
    platform::AdvanceClockMs(999);
    EXPECT_FALSE(ended_.load());
    platform::AdvanceClockMs(1);
    thread_.Join();
    EXPECT_EQ(result_.load(), 0);
    EXPECT_EQ(endedAtMs_.load(), start + 1000);
}

TEST_F(DescriptorWaitTest, AReadyDescriptorOrAWakeEndsItWithoutTime) {
    const uint64_t start = platform::MonotonicMs();
    WaitOnPipe(60000);
    ASSERT_EQ(::write(pipe_[1], "x", 1), 1);
    thread_.Join();
    EXPECT_EQ(result_.load(), 1);
    EXPECT_EQ(endedAtMs_.load(), start);

    char byte = 0;
    ASSERT_EQ(::read(pipe_[0], &byte, 1), 1);
    ended_.store(false);
    WaitOnPipe(0); // no limit
    wait_.Wake();
    thread_.Join();
    EXPECT_EQ(result_.load(), 0);
    EXPECT_EQ(platform::MonotonicMs(), start);
}

} // namespace
