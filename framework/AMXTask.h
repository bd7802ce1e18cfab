// AMXTask: a named task on its own host thread. Its entry procedure runs
// once per Start and handles every message posted to it, one at a time.
#pragma once

#include "framework/NamedObject.h"
#include "platform/Thread.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace framework {

// What the entry procedure receives: nothing (a Start), or a message.
class TaskMessage {
public:
    TaskMessage() = default;
    TaskMessage(const void* data, int size);

    bool IsStart() const { return !present_; }
    int Size() const { return static_cast<int>(bytes_.size()); }
    const void* Data() const { return bytes_.data(); }
    // A 4-byte message's value (0 for other sizes).
    uint32_t Value() const;
    // A message posted with PostPointer (null for other sizes).
    void* Pointer() const;
    template <typename T> bool Read(T& out) const {
        if (bytes_.size() != sizeof(T)) return false;
        std::memcpy(&out, bytes_.data(), sizeof(T));
        return true;
    }

private:
    bool present_ = false;
    std::vector<uint8_t> bytes_;
};

class AMXTask : public NamedObject {
public:
    using Entry = std::function<void(AMXTask& self, const TaskMessage& message)>;
    static constexpr int kQueueLimit = 500;

    // Priority, stack size and the last parameter are recorded only.
    AMXTask(Entry entry, const char* name, int priority, int stackSize, int lastParameter = 20);
    ~AMXTask() override; // Stop(1000), queued messages discarded
    AMXTask(const AMXTask&) = delete;
    AMXTask& operator=(const AMXTask&) = delete;

    // Runs the entry once more on the task's thread (after a running entry
    // has returned) and lets it handle messages. Messages posted while the
    // task is not started wait for a Start. kSemaphoreError if no thread can
    // be created.
    int Start();
    // Asks the task to stop, discards its queued messages and waits up to
    // graceMs of host time (whatever the time scale) for its thread; a thread
    // that does not return in time is left to finish on its own (never
    // killed). A later Start runs it again.
    int Stop(int graceMs);
    // Queues a private copy of the bytes. Returns kBadMessage when the queue
    // is full (a dropped synchronous post returns at once). Synchronous posts
    // wait until the message has been handled; kTimeout if it is discarded
    // or the kernel stops first.
    int Post(const void* data, int size, bool synchronous = false);
    int PostValue(uint32_t value, bool synchronous = false);
    int PostPointer(void* pointer, bool synchronous = false);
    int Pending() const; // messages waiting in the queue

    // The calling task's wake count handshake. TaskWait: 0 forever, > 0
    // limit, -1 no wait; kTimeout on time-out or once the kernel stops.
    int TaskWait(int timeoutMs);
    void TaskWake();

    bool IsRunning() const; // enabled and kernel running
    bool StopRequested() const;
    int Priority() const { return priority_; }
    int StackSize() const { return stackSize_; }
    // Processor time of the thread in the host's wrapped form (s * 1000 + ms,
    // seconds within the minute); 0 when the thread is not running.
    uint32_t UserTimeField() const;
    int HostPriority() const { return 0; }

    static AMXTask* CurrentTask();

private:
    struct State;
    static void Run(std::shared_ptr<State> state);
    static State*& CurrentState();

    int priority_;
    int stackSize_;
    // Shared with the thread, which may outlive the task when left behind.
    std::shared_ptr<State> state_;
    std::mutex control_; // serialises Start, Stop and destruction
    platform::Thread thread_;
};

} // namespace framework
