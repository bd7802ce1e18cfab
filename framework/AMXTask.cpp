#include "framework/AMXTask.h"

#include "framework/KernelInternal.h"
#include "framework/KernelStatus.h"
#include "framework/KernelWaits.h"
#include "platform/DebugOutput.h"

#include <atomic>
#include <deque>
#include <exception>
#include <string>

namespace framework {

namespace {

constexpr int kPending = 1;
constexpr int kDestroyGraceMs = 1000;

// The outcome of a synchronous post (guarded by the task's mutex).
struct Completion {
    // Leaves kPending once: the loop sets kOk after the entry returns, or discardLocked sets
    // kTimeout.
    int status = kPending;
};

std::atomic<uint32_t> gTaskNumber{0};

} // namespace

struct AMXTask::State {
    State(Entry e, const char* n) : entry(std::move(e)), name(n ? n : "") {}

    struct Record {
        TaskMessage message;
        // Null for an asynchronous post. Shared, because a poster released by a kernel stop may
        // leave before the loop is done with the record.
        std::shared_ptr<Completion> done;
    };

    void DiscardLocked() {
        for (Record& r : queue)
            if (r.done) r.done->status = amx::kTimeout;
        queue.clear();
        doneCv.NotifyAll();
    }

    void Invoke(AMXTask& self, const TaskMessage& message) {
        try {
            entry(self, message);
        } catch (const std::exception& e) {
            platform::DebugOutput("Exception in task " + name + ": " + e.what() + "\n");
        } catch (...) {
            platform::DebugOutput("Exception in task " + name + "\n");
        }
    }

    const Entry entry;
    const std::string name;
    // Null once the task is being destroyed; the loop then ends instead of calling the entry.
    std::atomic<AMXTask*> owner{nullptr};
    std::atomic<bool> enabled{false};
    std::mutex mutex;
    platform::WaitCondition cv;     // the thread's loop
    platform::WaitCondition doneCv; // synchronous posts and thread end
    platform::WaitCondition wakeCv; // TaskWait
    std::deque<Record> queue;
    // A flag, not a count: two Starts before the loop looks give one run of the entry.
    bool trigger = false;
    bool stop = false;
    bool threadAlive = false; // a thread runs (or is about to run) the loop
    // Above 0: wakes stored for later waits. -1: a TaskWait is blocked. 0: neither.
    int wakeCount = 0;
    platform::ThreadCpuClock cpuClock;
    // Declared last, so it is destroyed before the mutex and conditions it refers to.
    kernel::detail::StopWakeHook stopHook{mutex, {&cv, &doneCv, &wakeCv}};
};

// present_ is set even for zero bytes, so an empty message is not mistaken for a Start.
TaskMessage::TaskMessage(const void* data, int size) : present_(true) {
    if (size > 0 && data) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        bytes_.assign(bytes, bytes + size);
    }
}

uint32_t TaskMessage::Value() const {
    uint32_t value = 0;
    return Read(value) ? value : 0;
}

void* TaskMessage::Pointer() const {
    void* pointer = nullptr;
    return Read(pointer) ? pointer : nullptr;
}

// Creates no thread; that is left to Start, and messages posted before then stay queued.
AMXTask::AMXTask(Entry entry, const char* name, int priority, int stackSize, int /*lastParameter*/)
    : NamedObject(name ? name : "", static_cast<uint16_t>(++gTaskNumber)), priority_(priority),
      stackSize_(stackSize), state_(std::make_shared<State>(std::move(entry), name)) {
    state_->owner.store(this);
    kernel::detail::AddTask(this);
}

AMXTask::~AMXTask() {
    kernel::detail::RemoveTask(this);
    state_->owner.store(nullptr); // a left-behind thread starts no more entries
    // From the task's own entry this returns without waiting, which is why the thread may still
    // need the Detach below.
    Stop(kDestroyGraceMs);
    std::lock_guard<std::mutex> control(control_);
    thread_.Detach(); // destroyed from its own entry
}

AMXTask::State*& AMXTask::CurrentState() {
    thread_local State* current = nullptr;
    return current;
}

void AMXTask::Run(std::shared_ptr<State> state) {
    State& s = *state;
    CurrentState() = &s;
    std::unique_lock<std::mutex> lock(s.mutex);
    s.cpuClock = platform::ThreadCpuClock::OfCallingThread();
    auto ready = [&] {
        return s.stop || !kernel::detail::Running() ||
               (s.enabled.load() && (s.trigger || !s.queue.empty()));
    };
    for (;;) {
        s.cv.Wait(lock, ready);
        AMXTask* self = s.owner.load();
        if (s.stop || !kernel::detail::Running() || !self) break;
        if (s.trigger) {
            s.trigger = false;
            lock.unlock();
            s.Invoke(*self, TaskMessage());
            lock.lock();
            continue;
        }
        State::Record record = std::move(s.queue.front());
        s.queue.pop_front();
        lock.unlock();
        s.Invoke(*self, record.message);
        lock.lock();
        if (record.done) {
            record.done->status = amx::kOk;
            s.doneCv.NotifyAll();
        }
    }
    s.threadAlive = false; // messages still queued wait for the next Start
    s.cpuClock = platform::ThreadCpuClock();
    s.doneCv.NotifyAll();
    lock.unlock();
    CurrentState() = nullptr;
}

int AMXTask::Start() {
    std::lock_guard<std::mutex> control(control_);
    State& s = *state_;
    bool spawn = false;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.stop = false;
        s.trigger = true;
        s.enabled.store(true);
        spawn = !s.threadAlive;
        s.threadAlive = true;
        s.cv.NotifyAll();
    }
    if (!spawn) return amx::kOk; // the running loop takes the trigger
    thread_.Join();              // its loop has ended
    if (!thread_.Start([state = state_] { Run(state); }, platform::Thread::Role::Instrument,
                       s.name)) {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.threadAlive = false;
        s.enabled.store(false);
        platform::DebugOutput("Failed to create the thread of task " + s.name + "\n");
        return amx::kSemaphoreError;
    }
    return amx::kOk;
}

int AMXTask::Stop(int graceMs) {
    std::lock_guard<std::mutex> control(control_);
    State& s = *state_;
    std::unique_lock<std::mutex> lock(s.mutex);
    s.enabled.store(false);
    s.stop = true;
    s.trigger = false;
    s.DiscardLocked();
    s.cv.NotifyAll();
    if (CurrentState() == &s) return amx::kOk; // own thread: the loop ends on return
    // The grace is host time: a fast instrument clock must not cut it short,
    // or an owner would free what a still-running entry uses.
    const bool ended = s.doneCv.WaitForHostMs(
        lock, static_cast<uint64_t>(graceMs > 0 ? graceMs : 0), [&] { return !s.threadAlive; });
    lock.unlock();
    if (!thread_.Joinable()) return amx::kOk;
    if (ended) {
        thread_.Join();
    } else {
        thread_.Detach(); // ends by itself once its entry returns
        platform::DebugOutput("Task " + s.name + " did not stop in time and was left running\n");
    }
    return amx::kOk;
}

int AMXTask::Post(const void* data, int size, bool synchronous) {
    if (size < 0 || (size > 0 && !data)) return amx::kBadMessage;
    State& s = *state_;
    State::Record record{TaskMessage(data, size), nullptr};
    std::shared_ptr<Completion> done;
    if (synchronous) record.done = done = std::make_shared<Completion>();
    std::unique_lock<std::mutex> lock(s.mutex);
    // Counts waiting messages only, not the one being handled: with 500 queued, the next post is
    // refused.
    if (s.queue.size() >= static_cast<size_t>(kQueueLimit)) return amx::kBadMessage;
    s.queue.push_back(std::move(record));
    s.cv.NotifyOne();
    if (!synchronous) return amx::kOk;
    // doneCv is shared by synchronous posters and Stop, so each poster checks its own Completion.
    s.doneCv.Wait(lock, [&] { return done->status != kPending || !kernel::detail::Running(); });
    // A status still at kPending means the kernel stopped first.
    return done->status == amx::kOk ? amx::kOk : amx::kTimeout;
}

int AMXTask::PostValue(uint32_t value, bool synchronous) {
    return Post(&value, sizeof value, synchronous);
}

int AMXTask::PostPointer(void* pointer, bool synchronous) {
    return Post(&pointer, sizeof pointer, synchronous);
}

int AMXTask::TaskWait(int timeoutMs) {
    State& s = *state_;
    std::unique_lock<std::mutex> lock(s.mutex);
    // Uses up a stored wake without blocking: after two TaskWakes, two TaskWaits return at once
    // and the third blocks.
    if (s.wakeCount > 0) {
        --s.wakeCount;
        return amx::kOk;
    }
    if (timeoutMs < 0) return amx::kTimeout;
    s.wakeCount = -1;
    auto woken = [&] { return s.wakeCount != -1 || !kernel::detail::Running(); };
    if (timeoutMs == 0)
        s.wakeCv.Wait(lock, woken);
    else
        s.wakeCv.WaitForMs(lock, static_cast<uint64_t>(timeoutMs), woken);
    if (s.wakeCount != -1) return amx::kOk; // TaskWake released this wait
    // Withdraws the wait, so a later TaskWake is stored as 1 instead of being spent on a waiter
    // that has gone.
    s.wakeCount = 0;
    return amx::kTimeout;
}

void AMXTask::TaskWake() {
    State& s = *state_;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.wakeCount == -1) {
        s.wakeCount = 0;
        s.wakeCv.NotifyAll();
    } else {
        ++s.wakeCount;
    }
}

int AMXTask::Pending() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return static_cast<int>(state_->queue.size());
}

bool AMXTask::IsRunning() const {
    return state_->enabled.load() && kernel::detail::Running();
}

// Also true before the first Start. It does not reflect a kernel stop; IsRunning does.
bool AMXTask::StopRequested() const {
    return !state_->enabled.load();
}

uint32_t AMXTask::UserTimeField() const {
    State& s = *state_;
    std::lock_guard<std::mutex> lock(s.mutex);
    uint64_t ms = 0;
    if (!s.threadAlive || !s.cpuClock.ReadMs(ms)) return 0;
    // For example, 61250 ms of processor time gives 1250.
    return static_cast<uint32_t>(ms % 60000);
}

AMXTask* AMXTask::CurrentTask() {
    State* s = CurrentState();
    return s ? s->owner.load() : nullptr;
}

} // namespace framework
