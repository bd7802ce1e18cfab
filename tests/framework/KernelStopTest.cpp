// Stopping the kernel: blocked waits end, tasks return, shutdown completes
// with a task stuck in the host, and the kernel runs again afterwards.
#include "framework/AMXEventGroup.h"
#include "framework/AMXMesgExchange.h"
#include "framework/AMXSemaphore.h"
#include "framework/AMXTask.h"
#include "framework/AMXTimer.h"
#include "framework/KernelStatus.h"
#include "tests/framework/KernelTestSupport.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using kerneltest::Counter;
using kerneltest::Gate;
using kerneltest::KernelFixture;

class KernelStop : public KernelFixture {};

// Each wait is put on its own thread with no way to succeed: the semaphore has no units, the
// exchange is empty, no event bit is set and the target of the synchronous post has not been
// started. StopKernel is then the one thing expected to end them, and all must report kTimeout
// rather than kOk.
TEST_F(KernelStop, EveryBlockedKernelWaitEndsWithATimeOut) {
    framework::AMXSemaphore counting("cnt", 0);
    framework::AMXMesgExchange exchange("msgq", 10);
    framework::AMXEventGroup group("evg");
    framework::AMXTask idle([](framework::AMXTask&, const framework::TaskMessage&) {}, "IDLE", 50,
                            800); // never started

    // Pairs an operation with a label for the failure message. The operations all return a kernel
    // status, so one loop can compare them with kTimeout.
    struct Wait {
        const char* what;
        std::function<int()> op;
    };
    const std::vector<Wait> waits = {
        {"Acquire", [&] { return counting.Acquire(); }},
        {"AcquireWait(0)", [&] { return counting.AcquireWait(framework::amx::kWaitForever); }},
        {"AcquireWait(long)", [&] { return counting.AcquireWait(100000000); }},
        {"Receive(0)",
         [&] {
             uint8_t b[4];
             return exchange.Receive(b, 4, framework::amx::kWaitForever);
         }},
        {"ReceiveValue(0)",
         [&] {
             // ReceiveValue gives back the value itself, not a status. As nothing is sent here, 0
             // stands for a wait that ended without a message and is mapped to kTimeout.
             return exchange.ReceiveValue(0) == 0 ? framework::amx::kTimeout : framework::amx::kOk;
         }},
        {"EventGroup Wait(0)",
         [&] { return group.Wait(0x1, false, framework::amx::kWaitForever); }},
        {"Sleep",
         [&] {
             // Sleep must report false when the stop cuts it short; a true result would be mapped
             // to kOk and fail the comparison below.
             return framework::kernel::Sleep(100000000) ? framework::amx::kOk
                                                        : framework::amx::kTimeout;
         }},
        {"synchronous Post", [&] { return idle.PostValue(1, true); }},
    };
    // Declared after the semaphore, exchange, group and idle task, so it is destroyed before them.
    // The destructor of a future from std::async waits for its thread, which keeps those objects
    // alive while an operation still uses them.
    std::vector<std::future<int>> results;
    for (const Wait& w : waits)
        results.push_back(std::async(std::launch::async, w.op));

    // A task blocked in TaskWait returns from its entry and sees the stop.
    Counter waiting, returned;
    // Both start at values the test does not expect, so the checks at the end pass only if the
    // entry has written them.
    std::atomic<int> taskWait{1};
    std::atomic<bool> stillRunning{true};
    framework::AMXTask waiter(
        [&](framework::AMXTask& self, const framework::TaskMessage&) {
            // Counted before TaskWait, so a count of 1 shows only that the task is about to block.
            // The short sleep further down covers that gap.
            waiting.Add();
            taskWait = self.TaskWait(0);
            stillRunning = self.IsRunning();
            returned.Add();
        },
        "WAIT", 50, 800);
    waiter.Start();
    ASSERT_TRUE(waiting.WaitAtLeast(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(30)); // let every wait block

    framework::kernel::StopKernel(200);
    EXPECT_FALSE(framework::kernel::IsRunning());
    for (size_t i = 0; i < waits.size(); ++i) {
        // get() would block without saying which wait had missed the stop, so readiness is checked
        // first with a time limit and the label.
        ASSERT_EQ(results[i].wait_for(kerneltest::kPatience), std::future_status::ready)
            << waits[i].what;
        EXPECT_EQ(results[i].get(), framework::amx::kTimeout) << waits[i].what;
    }
    // The entry writes taskWait and stillRunning before it adds to returned, so both are final
    // once this count is reached.
    ASSERT_TRUE(returned.WaitAtLeast(1));
    EXPECT_EQ(taskWait.load(), framework::amx::kTimeout);
    EXPECT_FALSE(stillRunning.load());

    // Waits begun after the stop end at once; available units are still taken.
    uint8_t b[4];
    EXPECT_EQ(exchange.Receive(b, 4, framework::amx::kWaitForever), framework::amx::kTimeout);
    // Release adds one unit and Acquire takes it without blocking: the stop ends waiting, not
    // counting.
    counting.Release();
    EXPECT_EQ(counting.Acquire(), framework::amx::kOk);
}

// Unlike the counting semaphore above, a kResource semaphore does not let a waiter go when the
// kernel stops. Giving up the wait would let a second thread into what the owner still protects.
TEST_F(KernelStop, AResourceSemaphoreKeepsItsExclusionAfterTheStop) {
    framework::AMXSemaphore sem("SVar", framework::AMXSemaphore::kResource);
    ASSERT_EQ(sem.Acquire(), framework::amx::kOk);
    // The 1 means that Acquire has not returned yet; the thread overwrites it with the status.
    std::atomic<int> result{1};
    std::thread other([&] {
        result = sem.Acquire();
        if (result == framework::amx::kOk) sem.Release();
    });
    framework::kernel::StopKernel(0);
    // Gives an Acquire that was wrongly ended by the stop time to store its status before the
    // check.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(result.load(), 1); // still waiting for the owner
    EXPECT_EQ(std::async([&] { return sem.AcquireWait(100); }).get(), framework::amx::kTimeout);
    // Must come before the join, because the other thread can finish only after the owner has
    // released the semaphore.
    sem.Release();
    other.join();
    EXPECT_EQ(result.load(), framework::amx::kOk);
}

TEST_F(KernelStop, TasksLoopingOnIsRunningEndWithinTheStop) {
    Counter looping, returned;
    framework::AMXTask looper(
        [&](framework::AMXTask& self, const framework::TaskMessage&) {
            looping.Add();
            // The stop has to do two things here: cut the Sleep short and make IsRunning false, so
            // that the loop is left promptly.
            while (self.IsRunning())
                framework::kernel::Sleep(500);
            returned.Add();
        },
        "LOOP", 50, 800);
    looper.Start();
    ASSERT_TRUE(looping.WaitAtLeast(1));
    framework::kernel::StopKernel(0);
    // The count is read without waiting for it, so this fails if StopKernel came back before the
    // entry had returned.
    EXPECT_EQ(returned.Value(), 1); // joined by StopKernel's Stop
}

// The grace of a stop is host time: on a fast instrument clock an entry
// that takes a few host milliseconds to return is still waited for, so its
// owner may free what the entry uses once Stop returns.
TEST_F(KernelStop, TheStopGraceIsNotShortenedByTheTimeScale) {
    // If the grace were scaled, the 1000 given to Stop would shrink to about 1 host millisecond,
    // far less than the 50 the entry still needs after it sees the stop.
    platform::SetTimeScale(1000.0);
    Counter entered;
    std::atomic<bool> returned{false};
    framework::AMXTask slow(
        [&](framework::AMXTask& self, const framework::TaskMessage&) {
            entered.Add();
            while (self.IsRunning())
                framework::kernel::Sleep(1);
            // A plain host sleep, which neither the time scale nor the stop can shorten.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            returned = true;
        },
        "SLOW", 50, 800);
    slow.Start();
    ASSERT_TRUE(entered.WaitAtLeast(1));
    slow.Stop(1000);
    EXPECT_TRUE(returned.load());
}

// The entry holds references to fds, reading and returned, which live on this stack. Its thread
// outlives the task object, so the test must end the read and see returned counted before it
// closes the pipe and leaves.
TEST_F(KernelStop, ShutdownCompletesWithATaskBlockedInAHostRead) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    Counter reading, returned;
    auto task = std::make_unique<framework::AMXTask>(
        [&](framework::AMXTask&, const framework::TaskMessage&) {
            reading.Add();
            char c;
            (void)!read(fds[0], &c, 1); // no kernel wait: only the host can end it
            returned.Add();
        },
        "Main", 40, 1900);
    task->Start();
    ASSERT_TRUE(reading.WaitAtLeast(1));
    framework::kernel::StopKernel(100);
    framework::kernel::ShutdownKernel();
    task.reset();
    // Still 0, which shows that the stop, the shutdown and the destruction all finished while the
    // thread was inside read.
    EXPECT_EQ(returned.Value(), 0);
    ASSERT_EQ(write(fds[1], "x", 1), 1); // the left thread ends on its own
    EXPECT_TRUE(returned.WaitAtLeast(1));
    close(fds[0]);
    close(fds[1]);
}

TEST_F(KernelStop, TheKernelRunsAgainAfterAShutdown) {
    Counter starts;
    framework::AMXTask task(
        [&](framework::AMXTask&, const framework::TaskMessage&) { starts.Add(); }, "AGIN", 50, 800);
    task.Start();
    ASSERT_TRUE(starts.WaitAtLeast(1));
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        framework::kernel::StopKernel(0);
        framework::kernel::ShutdownKernel();
        EXPECT_EQ(framework::kernel::TimerTask(), nullptr);
        framework::kernel::InitKernel();
        ASSERT_TRUE(framework::kernel::IsRunning());
        ASSERT_NE(framework::kernel::TimerTask(), nullptr);
        Counter fired;
        // Created anew in each round and destroyed at the end of it, before the next stop. It
        // fires only if the restarted kernel serves timers again.
        framework::AMXTimer timer(
            "o3tm", [&](framework::AMXTimer&, void*) { fired.Add(); }, false, 0, nullptr);
        ASSERT_EQ(timer.StartTimer(50), framework::amx::kOk);
        EXPECT_TRUE(fired.WaitAtLeast(1));
        task.Start(); // a task from an earlier run starts again
        // One start was counted before the loop, so run 0 waits for 2 and run 1 for 3.
        EXPECT_TRUE(starts.WaitAtLeast(run + 2));
    }
}

} // namespace
