// platform::Thread: a host thread, either part of the instrument (its waits
// are what the manual clock waits for, see platform/Clock.h) or serving host
// I/O (it blocks in the host, outside the instrument's time). The kernel's
// tasks and timer service, the audit writer and the plant model use it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace platform {

// Names the calling thread (cut to the host's limit of 15 bytes).
void NameCallingThread(const std::string& name);

class Thread {
public:
    enum class Role { Instrument, HostIo };

    Thread() = default;
    // Joins a thread that was neither joined nor detached.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Runs `body` on a new thread named `name` (as debuggers and top -H show
    // it; cut to the host's limit); false when the host refuses one.
    bool Start(std::function<void()> body, Role role = Role::Instrument,
               const std::string& name = {});
    bool Joinable() const { return thread_.joinable(); }
    void Join();
    // The thread ends by itself; this object no longer refers to it.
    void Detach();
    bool IsCallingThread() const { return thread_.get_id() == std::this_thread::get_id(); }

private:
    std::thread thread_;
};

// Reads a thread's processor time from any thread.
class ThreadCpuClock {
public:
    // The clock of the calling thread (invalid when the host has none).
    static ThreadCpuClock OfCallingThread();
    bool Valid() const { return valid_; }
    // Processor time in milliseconds; false when it cannot be read.
    bool ReadMs(uint64_t& ms) const;

private:
    int id_ = 0;
    bool valid_ = false;
};

} // namespace platform
