// The instrument clock (time scale, deadlines, wall clock) and debug output.
#include "platform/Clock.h"
#include "platform/DebugOutput.h"

#include <gtest/gtest.h>

#include <ctime>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The clock is shared by the whole process. Resetting it on both sides keeps a time scale or a set
// wall clock from leaking into or out of a test.
class Clock : public ::testing::Test {
protected:
    void SetUp() override { platform::ResetClockForTests(); }
    void TearDown() override { platform::ResetClockForTests(); }
};

// Local time expressed as seconds since the epoch: the UTC count plus the zone's offset, for
// instance 7200 more at two hours east. This is the form WallSeconds is compared with.
int64_t HostLocalSeconds() {
    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    return static_cast<int64_t>(now) + local.tm_gmtoff;
}

TEST_F(Clock, TimeScaleIsClamped) {
    const struct {
        double requested, expected;
    } cases[] = {{0.01, 0.1},    {0.1, 0.1},       {1.0, 1.0},
                 {250.0, 250.0}, {1000.0, 1000.0}, {5000.0, 1000.0}};
    for (const auto& c : cases) {
        platform::SetTimeScale(c.requested);
        EXPECT_DOUBLE_EQ(platform::TimeScale(), c.expected) << c.requested;
    }
}

TEST_F(Clock, InstrumentTimeRunsScaledAndStaysContinuous) {
    platform::SetTimeScale(100);
    const uint64_t t0 = platform::MonotonicMs();
    const auto host0 = platform::HostClock::now();
    platform::SleepMs(2000);
    const auto hostMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(platform::HostClock::now() - host0)
            .count();
    const uint64_t t1 = platform::MonotonicMs();
    EXPECT_GE(t1 - t0, 2000u);
    // 2000 instrument ms at scale 100 are 20 host ms, the least the sleep may take.
    EXPECT_GE(hostMs, 20);
    EXPECT_LT(hostMs, 2000); // two instrument seconds took far less than two host seconds
    platform::SetTimeScale(1);
    EXPECT_GE(platform::MonotonicMs(), t1); // no jump back at a change of scale
}

TEST_F(Clock, DeadlinesConvertInstrumentMilliseconds) {
    platform::SetTimeScale(10);
    // Taken before the deadline is computed, so the difference cannot fall below the 500 host ms
    // that 5000 instrument ms make at scale 10.
    const auto before = platform::HostClock::now();
    const auto deadline = platform::DeadlineAfterMs(5000);
    EXPECT_GE(deadline - before, 500ms);
    const uint64_t left = platform::MsUntil(deadline);
    EXPECT_LE(left, 5000u);
    // The 1000 ms of slack are instrument time, which is 100 ms on the host for reaching this
    // line.
    EXPECT_GT(left, 4000u);
    // A deadline already past gives 0; an unsigned difference would wrap to a huge wait.
    EXPECT_EQ(platform::MsUntil(before), 0u);
}

TEST_F(Clock, WallClockStartsAtHostLocalTime) {
    const int64_t host = HostLocalSeconds();
    const int64_t wall = platform::WallSeconds();
    // The two clocks are read one after the other, so a second may turn over in between.
    EXPECT_LE(std::abs(wall - host), 1);
}

TEST_F(Clock, SettingTheWallClockMovesOnlyTheInstrumentsClock) {
    const int64_t target = 4102444800; // 2100-01-01 00:00:00
    platform::SetWallSeconds(target);
    EXPECT_EQ(platform::WallSeconds(), target);
    // The scale is raised only after the exact comparison: at 100, a host delay of 10 ms is
    // already a whole instrument second.
    platform::SetTimeScale(100);
    platform::SleepMs(3000);
    EXPECT_GE(platform::WallSeconds(), target + 3); // advanced by instrument time
    EXPECT_LT(platform::WallSeconds(), target + 60);
}

TEST(DebugOutput, DiscardedUnlessEnabled) {
    testing::internal::CaptureStderr();
    platform::EnableDebugOutput(false);
    platform::DebugOutput("hidden\n");
    platform::EnableDebugOutput(true);
    EXPECT_TRUE(platform::DebugOutputEnabled());
    platform::DebugOutput("shown\n");
    // The switch is shared by the process, so it is turned off again for the tests that follow.
    platform::EnableDebugOutput(false);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "shown\n");
}

TEST(DebugOutput, EachTextIsWrittenWhole) {
    constexpr int kThreads = 4, kLines = 200;
    const std::string body(300, 'x');
    testing::internal::CaptureStderr();
    platform::EnableDebugOutput(true);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kLines; ++i)
                platform::DebugOutput("<" + std::to_string(t) + body + ">\n");
        });
    for (std::thread& t : threads)
        t.join();
    platform::EnableDebugOutput(false);
    std::istringstream lines(testing::internal::GetCapturedStderr());
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        // The 3 are the two brackets and the thread number, which is a single digit only while
        // there are at most ten threads. Text mixed in from another thread would change the length
        // or an end character.
        ASSERT_EQ(line.size(), body.size() + 3) << line.substr(0, 40);
        ASSERT_EQ(line.front(), '<');
        ASSERT_EQ(line.back(), '>');
    }
    EXPECT_EQ(count, kThreads * kLines);
}

} // namespace
