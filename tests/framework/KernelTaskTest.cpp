// Tasks: starting, messages, the wake count handshake, stopping, the task list.
#include "framework/AMXMesgExchange.h"
#include "framework/AMXTask.h"
#include "framework/KernelStatus.h"
#include "tests/framework/KernelTestSupport.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using kerneltest::Counter;
using kerneltest::Gate;
using kerneltest::KernelFixture;

// The largest 32-bit value, which no test posts to a Recorder; the highest value posted to one is
// 999. A start can therefore not be mistaken for a message.
constexpr uint32_t kStartMark = 0xFFFFFFFF;

// Records what its entry receives: the start mark or each message's value.
class Recorder {
public:
    // The returned entry keeps a pointer to this Recorder, so the Recorder must outlive the task.
    // The tests declare it before the task, which makes it the later one to be destroyed.
    framework::AMXTask::Entry Entry() {
        return [this](framework::AMXTask& self, const framework::TaskMessage& m) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                seen_.push_back(m.IsStart() ? kStartMark : m.Value());
                // The flag is combined with its old value, so a single call on the wrong task
                // leaves it false for good. The next line does the same for IsRunning.
                onOwnTask_ = onOwnTask_ && framework::AMXTask::CurrentTask() == &self;
                runningInside_ = runningInside_ && self.IsRunning();
            }
            // Counted after the value is stored, so a test that has waited for n calls finds at
            // least n values in Seen().
            calls.Add();
        };
    }
    // Returns a copy made under the lock, because the task's thread may still be appending.
    std::vector<uint32_t> Seen() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }
    bool OnOwnTask() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return onOwnTask_;
    }
    bool RunningInside() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return runningInside_;
    }
    Counter calls;

private:
    mutable std::mutex mutex_;
    std::vector<uint32_t> seen_;
    // Both flags are true before any call, so they mean something only once a test has waited for
    // one.
    bool onOwnTask_ = true;
    bool runningInside_ = true;
};

class Tasks : public KernelFixture {};

TEST_F(Tasks, EachStartRunsTheEntryOnceOnTheTasksThread) {
    Recorder rec;
    framework::AMXTask task(rec.Entry(), "WORK", 50, 800);
    EXPECT_EQ(task.Priority(), 50);
    EXPECT_EQ(task.StackSize(), 800);
    EXPECT_EQ(framework::AMXTask::CurrentTask(), nullptr);
    ASSERT_EQ(task.Start(), framework::amx::kOk);
    ASSERT_TRUE(rec.calls.WaitAtLeast(1));
    // No Stop comes in between: a Start on a task that is already running gives the entry another
    // start run, hence the two marks expected below.
    ASSERT_EQ(task.Start(), framework::amx::kOk);
    ASSERT_TRUE(rec.calls.WaitAtLeast(2));
    EXPECT_EQ(rec.Seen(), (std::vector<uint32_t>{kStartMark, kStartMark}));
    EXPECT_TRUE(rec.OnOwnTask());
    EXPECT_TRUE(rec.RunningInside());
}

// The names of the process's threads, as top -H lists them.
std::multiset<std::string> ThreadNames() {
    // A multiset, so that the tests can check that a name occurs exactly once.
    std::multiset<std::string> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        // A thread may end after it was listed. The open or the read then fails and an empty name
        // is inserted, which disturbs none of the names looked for.
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        names.insert(name);
    }
    return names;
}

TEST_F(Tasks, EachTasksThreadCarriesItsNameCutToTheHostsLimit) {
    Gate hold;
    Counter running;
    auto entry = [&](framework::AMXTask&, const framework::TaskMessage&) {
        running.Add();
        // Keeps both threads inside their entries until the names have been read.
        hold.Pass();
    };
    framework::AMXTask shortName(entry, "WORK", 50, 800);
    framework::AMXTask longName(entry, "SystemServiceMonitor", 50, 800);
    ASSERT_EQ(shortName.Start(), framework::amx::kOk);
    ASSERT_EQ(longName.Start(), framework::amx::kOk);
    ASSERT_TRUE(running.WaitAtLeast(2));
    const std::multiset<std::string> names = ThreadNames();
    hold.Open();
    EXPECT_EQ(names.count("WORK"), 1u) << testing::PrintToString(names);
    // Linux keeps at most 15 characters of a thread name, so the 20 of "SystemServiceMonitor" are
    // cut after "SystemServiceMo".
    EXPECT_EQ(names.count("SystemServiceMo"), 1u) << testing::PrintToString(names);
    EXPECT_EQ(names.count("AMXTimerTask"), 1u) << testing::PrintToString(names);
}

TEST_F(Tasks, MessagesArriveOnceEachInPostingOrder) {
    Recorder rec;
    framework::AMXTask task(rec.Entry(), "WORK", 50, 800);
    // Posted before the first Start: they wait for it, behind the start run.
    for (uint32_t v = 1; v <= 3; ++v)
        ASSERT_EQ(task.PostValue(v), framework::amx::kOk);
    ASSERT_EQ(task.Start(), framework::amx::kOk);
    for (uint32_t v = 4; v <= 200; ++v)
        ASSERT_EQ(task.PostValue(v), framework::amx::kOk);
    // Messages are handled in posting order, so when this synchronous post returns, all earlier
    // ones are done too. Seen() can then be compared without a wait: the start mark, 1 to 200 and
    // 999, 202 entries in all.
    ASSERT_EQ(task.PostValue(999, true), framework::amx::kOk); // handled when it returns

    std::vector<uint32_t> expected{kStartMark};
    for (uint32_t v = 1; v <= 200; ++v)
        expected.push_back(v);
    expected.push_back(999);
    EXPECT_EQ(rec.Seen(), expected);
}

// The entry tells the two posts apart by size: the text has 11 bytes and the pointer message
// sizeof(void*), which is 8 on a 64-bit host. A text of that same length would be taken for a
// pointer.
TEST_F(Tasks, MessagesCarryPrivateCopiesAndFullPointers) {
    std::mutex mutex;
    std::string text;
    void* pointer = nullptr;
    int size = -1;
    framework::AMXTask task(
        [&](framework::AMXTask&, const framework::TaskMessage& m) {
            std::lock_guard<std::mutex> lock(mutex);
            if (m.Size() == static_cast<int>(sizeof(void*)))
                pointer = m.Pointer();
            else if (!m.IsStart()) {
                // The 11 bytes are posted without the terminating zero, so the length has to come
                // from Size().
                text.assign(static_cast<const char*>(m.Data()), static_cast<size_t>(m.Size()));
                size = m.Size();
            }
        },
        "WORK", 50, 800);
    task.Start();
    char buffer[] = "hello world";
    ASSERT_EQ(task.Post(buffer, 11), framework::amx::kOk);
    buffer[0] = 'J'; // the task got its own copy
    // Bits are set in the upper half as well, so a pointer cut to 32 bits would arrive as
    // 0x76543210 and fail the comparison.
    void* const big = reinterpret_cast<void*>(uintptr_t{0xFEDCBA9876543210});
    // Synchronous, so the text message posted before it has been handled as well and the results
    // are complete when they are read.
    ASSERT_EQ(task.PostPointer(big, true), framework::amx::kOk);
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(text, "hello world");
    EXPECT_EQ(size, 11);
    EXPECT_EQ(pointer, big);
}

TEST_F(Tasks, FullQueueRefusesPostsAndADroppedSynchronousPostReturnsAtOnce) {
    Gate gate;
    Counter entered, handled;
    framework::AMXTask task(
        [&](framework::AMXTask&, const framework::TaskMessage& m) {
            if (m.IsStart()) {
                entered.Add();
                // Holds the task in its start run so that nothing is taken from the queue while
                // the test fills it. The start run itself uses no place: kQueueLimit posts still
                // fit.
                gate.Pass();
            } else {
                handled.Add();
            }
        },
        "BUSY", 50, 800);
    task.Start();
    ASSERT_TRUE(entered.WaitAtLeast(1));
    for (int i = 0; i < framework::AMXTask::kQueueLimit; ++i)
        ASSERT_EQ(task.PostValue(i), framework::amx::kOk);
    EXPECT_EQ(task.PostValue(1), framework::amx::kBadMessage);
    // Run on another thread while the gate is still shut. A synchronous post that waited for its
    // refused message would show up as a wait_for that is not ready.
    auto sync = std::async(std::launch::async, [&] { return task.PostValue(2, true); });
    ASSERT_EQ(sync.wait_for(kerneltest::kPatience), std::future_status::ready);
    EXPECT_EQ(sync.get(), framework::amx::kBadMessage);
    gate.Open();
    ASSERT_TRUE(handled.WaitAtLeast(framework::AMXTask::kQueueLimit));
    EXPECT_EQ(task.PostValue(3, true), framework::amx::kOk); // room again
    // The refused values 1 and 2 are not handled later: only the kQueueLimit posts that filled the
    // queue and the final 3 are counted.
    EXPECT_EQ(handled.Value(), framework::AMXTask::kQueueLimit + 1);
}

TEST_F(Tasks, ExceptionsFromTheEntryAreContained) {
    Counter handled;
    framework::AMXTask task(
        [&](framework::AMXTask&, const framework::TaskMessage& m) {
            // One exception derives from std::exception and the other is a plain int, so the
            // kernel has to catch both kinds and go on with the next message.
            if (m.IsStart()) throw std::runtime_error("start failed");
            if (m.Value() == 1) throw 42;
            handled.Add();
        },
        "THRW", 50, 800);
    task.Start();
    // An ordinary post reports only that the message was queued, so it returns kOk even though
    // handling it throws.
    EXPECT_EQ(task.PostValue(1), framework::amx::kOk);
    EXPECT_EQ(task.PostValue(2, true), framework::amx::kOk);
    EXPECT_EQ(handled.Value(), 1);
    EXPECT_TRUE(task.IsRunning());
}

TEST_F(Tasks, StopEndsTheTaskAndStartRunsItAgain) {
    Recorder rec;
    framework::AMXTask task(rec.Entry(), "WORK", 50, 800);
    task.Start();
    ASSERT_TRUE(rec.calls.WaitAtLeast(1));
    EXPECT_TRUE(task.IsRunning());
    EXPECT_EQ(task.Stop(1000), framework::amx::kOk);
    EXPECT_FALSE(task.IsRunning());
    // The request stays visible after the stop has completed; it is not cleared when the thread
    // ends.
    EXPECT_TRUE(task.StopRequested());
    task.PostValue(5); // waits for the next Start
    task.Start();
    ASSERT_TRUE(rec.calls.WaitAtLeast(3));
    // The 5 was posted before the second Start but comes after its mark, because the start run
    // goes ahead of queued messages. That makes the three calls waited for above.
    EXPECT_EQ(rec.Seen(), (std::vector<uint32_t>{kStartMark, kStartMark, 5}));
}

TEST_F(Tasks, StopLeavesAnEntryThatDoesNotReturnAndDiscardsItsQueue) {
    Gate gate;
    Counter entered, returned, handled;
    auto task = std::make_unique<framework::AMXTask>(
        [&](framework::AMXTask&, const framework::TaskMessage& m) {
            if (!m.IsStart()) {
                handled.Add();
                return;
            }
            entered.Add();
            gate.Pass(); // a host wait the kernel cannot end
            returned.Add();
        },
        "HANG", 50, 800);
    task->Start();
    ASSERT_TRUE(entered.WaitAtLeast(1));
    auto sync = std::async(std::launch::async, [&] { return task->PostValue(1, true); });
    // Stop must find the synchronous message already in the queue, otherwise there would be
    // nothing to discard. Pending() does not count the start run in progress, so it leaves 0 only
    // when the post arrives.
    while (task->Pending() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The status is kOk although the entry is still blocked, so a caller cannot tell from it
    // whether the entry has returned. The count on the next line shows that it has not.
    EXPECT_EQ(task->Stop(50), framework::amx::kOk); // returns after the grace time
    EXPECT_EQ(returned.Value(), 0);
    ASSERT_EQ(sync.wait_for(kerneltest::kPatience), std::future_status::ready);
    EXPECT_EQ(sync.get(), framework::amx::kTimeout); // discarded, never handled
    gate.Open();
    ASSERT_TRUE(returned.WaitAtLeast(1));
    task.reset();
    // Also holds after the entry was let go and had returned: the discarded message is not picked
    // up late.
    EXPECT_EQ(handled.Value(), 0);
}

TEST_F(Tasks, DestroyingATaskBlockedInTheHostLeavesItsThreadSafely) {
    Gate gate;
    Counter entered, returned;
    auto task = std::make_unique<framework::AMXTask>(
        [&](framework::AMXTask&, const framework::TaskMessage&) {
            entered.Add();
            gate.Pass();
            returned.Add();
        },
        "HANG", 50, 800);
    task->Start();
    ASSERT_TRUE(entered.WaitAtLeast(1));
    task.reset(); // waits 1000 instrument ms, then leaves the thread
    // The destroyed task has left the list even though its thread is still held at the gate.
    EXPECT_EQ(framework::kernel::TaskCount(), 1); // only "AMXTimerTask"
    gate.Open();
    // The thread that was left behind still uses gate, entered and returned on this stack, so the
    // test may not end before the entry has finished with them.
    EXPECT_TRUE(returned.WaitAtLeast(1));
}

TEST_F(Tasks, ATaskMayStopAndDestroyItselfFromItsEntry) {
    Counter done;
    framework::AMXTask* self = nullptr;
    // Made with a bare new because the entry deletes the object; the test keeps no owner that
    // would delete it a second time.
    self = new framework::AMXTask(
        [&](framework::AMXTask& me, const framework::TaskMessage& m) {
            if (m.IsStart()) {
                // Called on the task's own thread, which cannot be joined from itself. Stop has to
                // return here so that the entry can carry on and count.
                me.Stop(100);
                done.Add();
            } else {
                delete &me;
                // Reaches done through the lambda's captures after the task object is gone, so the
                // callable must live until the entry has returned.
                done.Add();
            }
        },
        "SELF", 50, 800);
    self->Start();
    ASSERT_TRUE(done.WaitAtLeast(1));
    self->Start();
    self->PostValue(1);
    EXPECT_TRUE(done.WaitAtLeast(2));
}

// The task is not started and the test thread does the waiting, which shows that the count belongs
// to the task object and not to the calling thread.
TEST_F(Tasks, WakesAreCountedAndEachWaitConsumesOne) {
    framework::AMXTask task([](framework::AMXTask&, const framework::TaskMessage&) {}, "WAIT", 50,
                            800);
    task.TaskWake();
    task.TaskWake();
    EXPECT_EQ(task.TaskWait(0), framework::amx::kOk);
    // With a mere flag, the two wakes would merge into one and this wait, which has no time limit,
    // would hang.
    EXPECT_EQ(task.TaskWait(0), framework::amx::kOk);
    EXPECT_EQ(task.TaskWait(100), framework::amx::kTimeout);
    // A negative time only polls: it fails at once with the count at 0 and, after the wake below,
    // takes the one available.
    EXPECT_EQ(task.TaskWait(-1), framework::amx::kTimeout);
    task.TaskWake(); // the timed-out wait left the count at 0
    EXPECT_EQ(task.TaskWait(-1), framework::amx::kOk);
}

// A client task makes synchronous requests to a server task through an
// exchange; the server answers only when the test lets it.
TEST_F(Tasks, TwoRequestResponseCyclesEachBlockUntilTheirWake) {
    // Lives on the client's stack while the server works through a pointer to it, so the client
    // must not leave its loop pass before the wake.
    struct Request {
        framework::AMXTask* client;
        int value;
        int result;
    };
    framework::AMXMesgExchange requests("SRVQ", 10);
    // One gate for each cycle, so that opening the first does not let the second answer through.
    Gate answer[2];
    Counter received, cycles;
    std::atomic<int> results[2] = {0, 0};

    framework::AMXTask server(
        [&](framework::AMXTask& self, const framework::TaskMessage&) {
            for (int n = 0; n < 2 && self.IsRunning(); ++n) {
                void* p = nullptr;
                if (requests.ReceivePointer(&p, framework::amx::kWaitForever) !=
                    framework::amx::kOk)
                    return;
                received.Add();
                answer[n].Pass();
                auto* r = static_cast<Request*>(p);
                // The result must be stored before the wake. After the wake the client may leave
                // its pass and the Request is gone, so the server does not touch it again.
                r->result = r->value * 10;
                r->client->TaskWake();
            }
        },
        "SRVR", 60, 800);
    framework::AMXTask client(
        [&](framework::AMXTask&, const framework::TaskMessage&) {
            for (int n = 0; n < 2; ++n) {
                Request r{framework::AMXTask::CurrentTask(), n + 1, 0};
                ASSERT_EQ(requests.SendPointer(&r), framework::amx::kOk);
                // Any status but kOk means the wait ended without an answer, so the result is not
                // used.
                if (framework::AMXTask::CurrentTask()->TaskWait(0) != framework::amx::kOk) return;
                results[n] = r.result;
                cycles.Add();
            }
        },
        "CLNT", 60, 800);
    server.Start();
    client.Start();
    for (int n = 0; n < 2; ++n) {
        ASSERT_TRUE(received.WaitAtLeast(n + 1));
        // Time for a client that does not really block to go too far. In the second cycle this
        // would also reveal a wake left over from the first.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(cycles.Value(), n) << "cycle " << n << " ended before its wake";
        answer[n].Open();
        ASSERT_TRUE(cycles.WaitAtLeast(n + 1));
    }
    EXPECT_EQ(results[0].load(), 10);
    EXPECT_EQ(results[1].load(), 20);
}

TEST_F(Tasks, TheTaskListHoldsEveryLiveTask) {
    ASSERT_NE(framework::kernel::TimerTask(), nullptr);
    EXPECT_EQ(framework::kernel::TimerTask()->PrimaryName(), "AMXTimerTask");
    EXPECT_EQ(framework::kernel::TimerTask()->Priority(), 5);
    EXPECT_EQ(framework::kernel::TimerTask()->StackSize(), 500);
    EXPECT_EQ(framework::kernel::TaskCount(), 1);
    {
        framework::AMXTask a([](framework::AMXTask&, const framework::TaskMessage&) {}, "ONE", 50,
                             800);
        framework::AMXTask b([](framework::AMXTask&, const framework::TaskMessage&) {}, "TWO", 50,
                             800);
        EXPECT_EQ(framework::kernel::TaskCount(), 3);
        std::string names;
        // The callback is a captureless lambda, so the string it appends to is handed through as
        // the context pointer. The expected text also fixes the order: tasks are listed as they
        // were created, the timer task first.
        framework::kernel::ForEachTask(
            [](framework::AMXTask& t, void* c) {
                *static_cast<std::string*>(c) += t.PrimaryName().Str() + ",";
            },
            &names);
        EXPECT_EQ(names, "AMXTimerTask,ONE,TWO,");
    }
    // Leaving the block destroyed both tasks, which takes them off the list although neither was
    // started.
    EXPECT_EQ(framework::kernel::TaskCount(), 1);
}

} // namespace
