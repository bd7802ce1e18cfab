// Timers: expiry delivery on "AMXTimerTask", periods, calendar timers and
// the lifetime rules of timers with pending or running expiries.
#include "framework/AMXMesgExchange.h"
#include "framework/AMXTask.h"
#include "framework/AMXTimer.h"
#include "framework/KernelStatus.h"
#include "platform/Clock.h"
#include "tests/framework/KernelTestSupport.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using kerneltest::Counter;
using kerneltest::Gate;
using kerneltest::KernelFixture;

// Records the instrument time of each callback and where it ran.
struct Log {
    // The callback holds a pointer to this Log, so the Log must outlive the timer. Tests declare
    // it before the timer, which is then destroyed first.
    framework::AMXTimer::Callback Callback() {
        return [this](framework::AMXTimer&, void* context) {
            std::lock_guard<std::mutex> lock(mutex);
            times.push_back(platform::MonotonicMs());
            wallSeconds.push_back(framework::DateTime::Now().Seconds());
            // Once false it stays false, so a single callback on another task is still visible at
            // the end.
            onTimerTask =
                onTimerTask && framework::AMXTask::CurrentTask() == framework::kernel::TimerTask();
            contextSeen = context;
            // Counted last, so a test that has seen the count finds the fields of that callback
            // filled in.
            calls.Add();
        };
    }
    // Returns a copy made under the lock, so a test can examine it while further callbacks append.
    std::vector<uint64_t> Times() {
        std::lock_guard<std::mutex> lock(mutex);
        return times;
    }
    std::mutex mutex;
    std::vector<uint64_t> times;
    std::vector<uint32_t> wallSeconds;
    bool onTimerTask = true;
    void* contextSeen = nullptr;
    Counter calls;
};

// Every expiry posted before this returns has been handled: expiries reach
// "AMXTimerTask" in deadline order and are handled one at a time.
void FlushTimerTask() {
    // Declared before the marker because its callback refers to it; the marker is destroyed first.
    // With a delay of 0 the marker's expiry joins the queue behind those already posted, so its
    // callback shows that they are done. A failed ASSERT here leaves only this helper, not the
    // calling test.
    Counter done;
    framework::AMXTimer marker(
        "flsh", [&](framework::AMXTimer&, void*) { done.Add(); }, false, 0, nullptr);
    ASSERT_EQ(marker.StartTimer(0), framework::amx::kOk);
    ASSERT_TRUE(done.WaitAtLeast(1));
}

class Timers : public KernelFixture {};

TEST_F(Timers, OneShotRunsOnceOnTheTimerTask) {
    Log log;
    int context = 0;
    framework::AMXTimer timer("o3tm", log.Callback(), false, 0, &context);
    EXPECT_EQ(timer.ClassId(), framework::AMXTimer::kClassId);
    // Read before the timer starts, so the measured time cannot come out shorter than the delay.
    // At the test scale of 10, the 300 ms of instrument time take about 30 ms of host time.
    const uint64_t start = platform::MonotonicMs();
    ASSERT_EQ(timer.StartTimer(300), framework::amx::kOk);
    EXPECT_TRUE(timer.IsArmed());
    ASSERT_TRUE(log.calls.WaitAtLeast(1));
    // Lets the timer task work through whatever is queued, so a second callback would be counted
    // before the check for exactly one.
    FlushTimerTask();
    EXPECT_EQ(log.calls.Value(), 1);
    EXPECT_GE(log.Times()[0] - start, 300u);
    EXPECT_TRUE(log.onTimerTask);
    EXPECT_EQ(log.contextSeen, &context);
    EXPECT_FALSE(timer.IsArmed());
}

TEST_F(Timers, PeriodicTimerWaitsForItsFirstDelayThenRunsEveryPeriod) {
    // The first delay is 25 times the period, so a timer that reused the delay as its period would
    // leave gaps of 5000 or more and fail the loop's last check.
    constexpr uint32_t kPeriod = 200, kDelay = 5000;
    Log log;
    framework::AMXTimer timer("TCYC", log.Callback(), true, kPeriod, nullptr);
    const uint64_t start = platform::MonotonicMs();
    ASSERT_EQ(timer.StartTimer(kDelay), framework::amx::kOk);
    ASSERT_TRUE(log.calls.WaitAtLeast(4));
    timer.StopTimer();
    const std::vector<uint64_t> t = log.Times();
    EXPECT_GE(t[0] - start, kDelay);
    // Measured from the start, callbacks 1 to 3 are due at 5200, 5400 and 5600. The + 1 accepts a
    // time that reads one millisecond early.
    for (size_t i = 1; i < 4; ++i) {
        // Deadlines follow each other by exactly one period; delivery may lag.
        EXPECT_GE(t[i] - start + 1, kDelay + i * kPeriod) << i;
        EXPECT_LT(t[i] - t[i - 1], kDelay) << "period " << i << " used the first delay";
    }
}

// The timer is not periodic, yet its period of 400 is still kept and serves as the delay of this
// single run.
TEST_F(Timers, StartPeriodUsesThePeriod) {
    Log log;
    framework::AMXTimer timer("bttm", log.Callback(), false, 400, nullptr);
    const uint64_t start = platform::MonotonicMs();
    ASSERT_EQ(timer.StartPeriod(), framework::amx::kOk);
    ASSERT_TRUE(log.calls.WaitAtLeast(1));
    EXPECT_GE(log.Times()[0] - start, 400u);
}

TEST_F(Timers, NoCallbackAfterStopOrRestart) {
    Counter calls;
    std::unique_ptr<framework::AMXTimer> timer;
    timer = std::make_unique<framework::AMXTimer>(
        "sqtm",
        [&](framework::AMXTimer& self, void*) {
            calls.Add();
            // The timer is periodic, so without this stop it would run on. At the test scale the
            // 30 ms sleep below spans about 30 of its periods, ample time for a fourth call to
            // show.
            if (calls.Value() == 3) self.StopTimer(); // from its own callback
        },
        true, 10, nullptr);
    ASSERT_EQ(timer->StartTimer(10), framework::amx::kOk);
    ASSERT_TRUE(calls.WaitAtLeast(3));
    std::this_thread::sleep_for(std::chrono::milliseconds(30)); // several periods
    FlushTimerTask();
    EXPECT_EQ(calls.Value(), 3);
    EXPECT_FALSE(timer->IsArmed());

    // Re-arming drops the old arming, even one whose expiry is already
    // queued behind a busy "AMXTimerTask": a long delay replaces a short one.
    Gate gate;
    // The blocker's callback waits at the gate and so occupies the timer task, which lets an
    // expiry of the second timer be queued without being handled.
    Counter blockerIn, other;
    framework::AMXTimer blocker(
        "IDMT",
        [&](framework::AMXTimer&, void*) {
            blockerIn.Add();
            gate.Pass();
        },
        false, 0, nullptr);
    blocker.StartTimer(0);
    // The blocker must be inside its callback before the next timer starts; otherwise the short
    // expiry could run at once.
    ASSERT_TRUE(blockerIn.WaitAtLeast(1));
    framework::AMXTimer retimed(
        "IDBT", [&](framework::AMXTimer&, void*) { other.Add(); }, false, 0, nullptr);
    retimed.StartTimer(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the short expiry is posted
    // One hour of instrument time is six minutes of host time at this scale, so the new arming
    // cannot expire during the test and IsArmed must still be true.
    retimed.StartTimer(3600000);
    // The gate opens before the flush because the flush needs the timer task to be free. The
    // outdated expiry is queued ahead of the marker, so it has been dropped by the time the flush
    // returns.
    gate.Open();
    FlushTimerTask();
    EXPECT_EQ(other.Value(), 0);
    EXPECT_TRUE(retimed.IsArmed());
}

TEST_F(Timers, ADestroyedTimersQueuedExpiryIsNeverRun) {
    Gate gate;
    Counter blockerIn, victimCalls, afterCalls;
    framework::AMXTimer blocker(
        "IDMT",
        [&](framework::AMXTimer&, void*) {
            blockerIn.Add();
            gate.Pass(); // holds "AMXTimerTask" so later expiries queue up
        },
        false, 0, nullptr);
    blocker.StartTimer(0);
    ASSERT_TRUE(blockerIn.WaitAtLeast(1));
    auto victim = std::make_unique<framework::AMXTimer>(
        "bdtm", [&](framework::AMXTimer&, void*) { victimCalls.Add(); }, false, 0, nullptr);
    framework::AMXTimer after(
        "aftr", [&](framework::AMXTimer&, void*) { afterCalls.Add(); }, false, 0, nullptr);
    // The victim is started first, so its expiry lies ahead of the other one. When afterCalls
    // rises, the task has already passed the victim's entry.
    victim->StartTimer(0);
    after.StartTimer(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // both expiries posted
    // Destroyed while its expiry is queued but not running. The callback in progress belongs to
    // the blocker, so there is nothing of its own to wait for and this returns with the gate still
    // closed.
    victim.reset();
    gate.Open();
    ASSERT_TRUE(afterCalls.WaitAtLeast(1));
    EXPECT_EQ(victimCalls.Value(), 0);
}

TEST_F(Timers, DestroyingATimerWaitsForItsRunningCallback) {
    Counter in;
    std::atomic<bool> finished{false};
    auto timer = std::make_unique<framework::AMXTimer>(
        "o3tm",
        [&](framework::AMXTimer&, void*) {
            in.Add();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            finished = true;
        },
        false, 0, nullptr);
    timer->StartTimer(0);
    ASSERT_TRUE(in.WaitAtLeast(1));
    // The callback has begun but still has its 50 ms sleep ahead. The destructor must block until
    // it ends, so finished is already true on the next line.
    timer.reset();
    EXPECT_TRUE(finished.load());
}

TEST_F(Timers, ACallbackMayDestroyItsOwnTimer) {
    Counter calls;
    // Held by a raw pointer because the callback deletes it; a smart pointer in the test would
    // delete it again.
    auto* timer = new framework::AMXTimer(
        "self",
        [&](framework::AMXTimer& self, void*) {
            // Here the destructor runs on the timer task, inside the very callback it would
            // normally wait for, so it must not wait in this case. The timer is periodic, and the
            // final count of 1 shows that deletion also ends its later periods.
            delete &self;
            calls.Add();
        },
        true, 10, nullptr);
    timer->StartTimer(0);
    ASSERT_TRUE(calls.WaitAtLeast(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    FlushTimerTask(); // the timer task still works
    EXPECT_EQ(calls.Value(), 1);
}

// Every call throws, so a count of 3 proves two things: the timer task survives the exception, and
// the timer is armed again afterwards.
TEST_F(Timers, ExceptionsFromCallbacksAreContained) {
    Counter calls;
    framework::AMXTimer timer(
        "thrw",
        [&](framework::AMXTimer&, void*) {
            calls.Add();
            throw std::runtime_error("callback failed");
        },
        true, 20, nullptr);
    timer.StartTimer(0);
    EXPECT_TRUE(calls.WaitAtLeast(3));
}

// The missing period is reported by StartTimer, not by the constructor, and the timer stays
// disarmed.
TEST_F(Timers, APeriodicTimerNeedsAPeriod) {
    framework::AMXTimer timer(
        "zero", [](framework::AMXTimer&, void*) {}, true, 0, nullptr);
    EXPECT_EQ(timer.StartTimer(10), framework::amx::kTimerFailed);
    EXPECT_FALSE(timer.IsArmed());
}

TEST_F(Timers, CalendarTimerBeyondTheLongestHostPeriodWaitsForItsTarget) {
    // With the longest host period cut to 1, a target 3 seconds away takes several shorter waits.
    // KernelFixture's TearDown restores the default for the next test.
    framework::AMXTimer::SetLongestHostPeriodForTests(1);
    Log log;
    framework::AMXTimer timer("sqtm", log.Callback(), false, 0, nullptr, true);
    const uint64_t start = platform::MonotonicMs();
    ASSERT_EQ(timer.StartTimer(3), framework::amx::kOk);
    const uint32_t target = timer.Target().Seconds();
    // Compares with + 2, not + 3, because the clock may have moved on a second since StartTimer:
    // started at second 100 the target is 103, and by now it may be 101.
    EXPECT_GE(target, framework::DateTime::Now().Seconds() + 2);
    ASSERT_TRUE(log.calls.WaitAtLeast(1));
    FlushTimerTask();
    EXPECT_EQ(log.calls.Value(), 1); // no callback at the intermediate checks
    EXPECT_GE(log.wallSeconds[0], target);
    // Targets are whole seconds, so the wait may be shorter than 3000 ms: a start at 100.9 with
    // target 103 lasts only 2.1 seconds.
    EXPECT_GE(log.Times()[0] - start, 2000u);
}

TEST_F(Timers, PeriodicCalendarTimerMovesItsTargetByThePeriod) {
    Log log;
    framework::AMXTimer timer("sqtm", log.Callback(), true, 1, nullptr, true);
    ASSERT_EQ(timer.StartTimer(1), framework::amx::kOk);
    ASSERT_TRUE(log.calls.WaitAtLeast(3));
    timer.StopTimer();
    // Needed because wallSeconds is read directly here. Being declared after the timer, the lock
    // is released before the timer's destructor can wait for a callback that wants the same mutex.
    std::lock_guard<std::mutex> lock(log.mutex);
    for (size_t i = 1; i < 3; ++i)
        EXPECT_GE(log.wallSeconds[i], log.wallSeconds[i - 1] + 1);
}

TEST_F(Timers, CalendarTimerFollowsAWallClockChange) {
    framework::AMXTimer::SetLongestHostPeriodForTests(1);
    Log log;
    framework::AMXTimer timer("sqtm", log.Callback(), false, 0, nullptr, true);
    ASSERT_EQ(timer.StartTimer(10 * 3600), framework::amx::kOk);
    const uint32_t target = timer.Target().Seconds();
    // The target is ten hours ahead, an hour of host time even at the test scale, so only the
    // moved wall clock can bring the callback in time. The short host period set above makes the
    // timer look at the clock again soon.
    platform::SetWallSeconds(target);
    ASSERT_TRUE(log.calls.WaitAtLeast(1));
    EXPECT_GE(log.wallSeconds[0], target);
}

} // namespace

// On the manual clock every kernel wait follows the advances exactly.
class ManualClockKernel : public ::testing::Test {
protected:
    // The manual clock is chosen after the reset and before the kernel starts, so kernel waits are
    // on manual time from the beginning.
    void SetUp() override {
        platform::ResetClockForTests();
        platform::UseManualClock();
        framework::kernel::InitKernel();
    }
    void TearDown() override {
        framework::kernel::StopKernel(0);
        framework::kernel::ShutdownKernel();
        platform::ResetClockForTests();
    }
};

TEST_F(ManualClockKernel, TimersSleepsAndReceivesFollowTheAdvances) {
    Log log;
    framework::AMXTimer periodic("TCYC", log.Callback(), true, 200, nullptr);
    framework::AMXMesgExchange queue("msgq", 10);
    // Has no lock. The reader appends to it and the test reads it after an advance, which relies
    // on AdvanceClockMs returning only once the reader is waiting again.
    std::vector<std::pair<int, uint64_t>> seen; // (status, time) of each receive
    framework::AMXTask reader(
        [&](framework::AMXTask&, const framework::TaskMessage& m) {
            // The whole script runs from the start message; any other message is ignored.
            if (!m.IsStart()) return;
            const uint64_t t0 = platform::MonotonicMs();
            for (int i = 0; i < 2; ++i) {
                const int status = queue.Receive(nullptr, 0, 1000);
                seen.emplace_back(status, platform::MonotonicMs() - t0);
            }
            framework::kernel::Sleep(5000);
            seen.emplace_back(0, platform::MonotonicMs() - t0);
        },
        "RDR", 50, 800);
    const uint64_t start = platform::MonotonicMs();
    ASSERT_EQ(periodic.StartTimer(500), framework::amx::kOk);
    reader.Start();
    // Expiries fall at 500, 700 and 900; the next, at 1100, is not reached yet. The second receive
    // begins at 1000 and could last until 2000.
    platform::AdvanceClockMs(1000); // the first receive times out at 1000
    EXPECT_EQ(log.Times(), (std::vector<uint64_t>{start + 500, start + 700, start + 900}));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], (std::pair<int, uint64_t>{framework::amx::kTimeout, 1000}));
    // Brings the clock to 1300, with expiries at 1100 and 1300. The value sent now ends the second
    // receive 700 ms before its limit.
    platform::AdvanceClockMs(300);
    ASSERT_EQ(queue.SendValue(7), framework::amx::kOk);
    platform::AdvanceClockMs(0); // the reader takes it at once
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], (std::pair<int, uint64_t>{framework::amx::kOk, 1300}));
    periodic.StopTimer();
    // The reader's sleep began at 1300 and ends at 6300. This advance stops at 6299, one
    // millisecond short, so the third entry must appear only after the next one.
    platform::AdvanceClockMs(4999);
    EXPECT_EQ(seen.size(), 2u);
    platform::AdvanceClockMs(1);
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(log.Times().size(), 5u); // 1100 and 1300, then stopped
}
