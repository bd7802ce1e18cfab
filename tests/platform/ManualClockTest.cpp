// The manual instrument clock: advances wake timed waits in deadline order
// and return once the woken threads have blocked again; a test's own timed
// waits move the clock; mode changes reach waits already blocked.
#include "platform/Clock.h"
#include "platform/Thread.h"
#include "platform/WaitCondition.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

using platform::Thread;

// What the instrument threads did, with the instrument time of each event.
class Log {
public:
    void Add(const std::string& what) {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.emplace_back(what, platform::MonotonicMs() - start_);
    }
    std::vector<std::pair<std::string, uint64_t>> Events() {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }
    uint64_t start_ = platform::MonotonicMs();

private:
    std::mutex mutex_;
    std::vector<std::pair<std::string, uint64_t>> events_;
};

using Events = std::vector<std::pair<std::string, uint64_t>>;

class ManualClock : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ResetClockForTests();
        platform::UseManualClock();
    }
    void TearDown() override {
        threads.clear(); // joined: every body has ended by now
        platform::ResetClockForTests();
    }
    void Spawn(std::function<void()> body) {
        threads.push_back(std::make_unique<Thread>());
        ASSERT_TRUE(threads.back()->Start(std::move(body)));
    }
    std::vector<std::unique_ptr<Thread>> threads;
};

TEST_F(ManualClock, StandsStillUntilAdvanced) {
    const uint64_t t0 = platform::MonotonicMs();
    const int64_t wall = platform::WallSeconds();
    platform::AdvanceClockMs(0);
    EXPECT_EQ(platform::MonotonicMs(), t0);
    platform::AdvanceClockMs(90000);
    EXPECT_EQ(platform::MonotonicMs(), t0 + 90000);
    EXPECT_EQ(platform::WallSeconds(), wall + 90);
}

TEST_F(ManualClock, AdvanceWakesSleepsInDeadlineOrderAndWaitsForTheirWork) {
    Log log;
    for (uint64_t ms : {300, 100, 200})
        Spawn([&log, ms] {
            platform::SleepMs(ms);
            log.Add("woke " + std::to_string(ms));
        });
    platform::AdvanceClockMs(250);
    EXPECT_EQ(log.Events(), (Events{{"woke 100", 100}, {"woke 200", 200}}));
    platform::AdvanceClockMs(50);
    EXPECT_EQ(log.Events().size(), 3u);
    EXPECT_EQ(log.Events().back(), (std::pair<std::string, uint64_t>{"woke 300", 300}));
}

TEST_F(ManualClock, AThreadWokenByAnotherRunsBeforeTheAdvanceReturns) {
    Log log;
    std::mutex mutex;
    platform::WaitCondition cond;
    bool go = false;
    Spawn([&] { // woken by the notification, not by the clock
        std::unique_lock<std::mutex> lock(mutex);
        cond.Wait(lock, [&] { return go; });
        log.Add("notified");
        lock.unlock();
        platform::SleepMs(50);
        log.Add("slept");
    });
    Spawn([&] {
        platform::SleepMs(100);
        std::lock_guard<std::mutex> lock(mutex);
        go = true;
        cond.NotifyOne();
    });
    platform::AdvanceClockMs(100);
    EXPECT_EQ(log.Events(), (Events{{"notified", 100}}));
    platform::AdvanceClockMs(100);
    EXPECT_EQ(log.Events(), (Events{{"notified", 100}, {"slept", 150}}));
}

TEST_F(ManualClock, ATestsOwnTimedWaitsMoveTheClock) {
    Log log;
    std::mutex mutex;
    platform::WaitCondition cond;
    int ticks = 0;
    Spawn([&] {
        for (int i = 0; i < 90; ++i) {
            platform::SleepMs(1000);
            std::lock_guard<std::mutex> lock(mutex);
            ++ticks;
            cond.NotifyAll();
        }
    });
    const uint64_t t0 = platform::MonotonicMs();
    platform::SleepMs(60000); // a minute passes at once, every tick on time
    EXPECT_EQ(platform::MonotonicMs() - t0, 60000u);
    {
        std::unique_lock<std::mutex> lock(mutex);
        EXPECT_EQ(ticks, 60);
        // Satisfied by the fifth tick from here: it returns then, not at its limit.
        EXPECT_TRUE(cond.WaitForMs(lock, 10000, [&] { return ticks >= 65; }));
        EXPECT_EQ(platform::MonotonicMs() - t0, 65000u);
        EXPECT_FALSE(cond.WaitForMs(lock, 500, [&] { return ticks >= 100; }));
        EXPECT_EQ(platform::MonotonicMs() - t0, 65500u);
    }
    platform::AdvanceClockMs(30000);
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(ticks, 90);
}

TEST_F(ManualClock, WaitsBlockedBeforeTheSwitchFollowTheNewMode) {
    platform::ResetClockForTests(); // real time: the sleep below waits a minute
    Log log;
    Spawn([&] {
        platform::SleepMs(60000);
        log.Add("woke");
    });
    Spawn([&] { log.Add("started"); });
    while (log.Events().empty())
        std::this_thread::yield();
    platform::UseManualClock();
    platform::AdvanceClockMs(59000);
    EXPECT_EQ(log.Events().size(), 1u);
    platform::AdvanceClockMs(2000);
    ASSERT_EQ(log.Events().size(), 2u);
    EXPECT_EQ(log.Events()[1].first, "woke");

    // And back: a manual wait then runs on real time.
    Spawn([&] {
        platform::SleepMs(1000);
        log.Add("after the switch");
    });
    platform::AdvanceClockMs(0);
    platform::ResetClockForTests();
    platform::SetTimeScale(1000.0);
    threads.back()->Join(); // at most 62 instrument seconds, 62 host ms
    EXPECT_EQ(log.Events().size(), 3u);
}

} // namespace
