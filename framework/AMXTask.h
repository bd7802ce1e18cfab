// AMXTask: a named task on its own host thread. Its entry procedure runs
// once per Start and handles every message posted to it, one at a time.
#pragma once

#include "framework/NamedObject.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <future>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// What the entry procedure receives: nothing (a Start), or a message.
class TaskMessage {
public:
    TaskMessage() = default;
    TaskMessage(const void* data, int size);

    bool IsStart() const { return !present_; }
    int Size() const { return static_cast<int>(bytes_.size()); }
    const void* Data() const { return bytes_.data(); }
    // A 4-byte message's value.
    uint32_t Value() const;
    // A message posted with PostPointer.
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

    AMXTask(Entry entry, const char* name, int priority, int stackSize, int lastParameter = 20);
    ~AMXTask() override; // Stop(1000), queued messages discarded

    int Start();
    // Asks the task to stop and waits up to graceMs for it; a task that does
    // not return in time is left to finish on its own (never killed).
    int Stop(int graceMs);
    // Queues a private copy of the bytes. Returns kBadMessage when the queue
    // is full. Synchronous posts wait until the message has been handled.
    int Post(const void* data, int size, bool synchronous = false);
    int PostValue(uint32_t value, bool synchronous = false);
    int PostPointer(void* pointer, bool synchronous = false);

    // The calling task's wake count handshake.
    int TaskWait(int timeoutMs); // 0 forever, > 0 limit; kTimeout on time-out
    void TaskWake();

    bool IsRunning() const; // enabled and kernel running
    bool StopRequested() const { return !enabled_.load(); }
    int Priority() const { return priority_; }
    int StackSize() const { return stackSize_; }
    // Processor time of the thread in the host's wrapped form (s * 1000 + ms).
    uint32_t UserTimeField() const;
    int HostPriority() const { return 0; }

    static AMXTask* CurrentTask();

private:
    void threadMain();
    bool handleOne(std::unique_lock<std::mutex>& lock);

    struct Record {
        TaskMessage message;
        std::shared_ptr<std::promise<void>> done;
    };

    Entry entry_;
    int priority_;
    int stackSize_;
    std::thread thread_;
    std::thread::id threadId_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Record*> queue_;
    bool triggered_ = false;
    bool stopSignal_ = false;
    bool terminated_ = true;
    bool resumed_ = false;
    bool exiting_ = false;
    std::atomic<bool> enabled_{false};
    int wakeCount_ = 0;
    std::condition_variable wakeCv_;
};
