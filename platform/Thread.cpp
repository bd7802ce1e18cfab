/*
 * Wraps std::thread so that a count of running instrument threads stays balanced. Start raises the
 * count, and the End guard lowers it when the body returns. The CPU clock is captured on the
 * thread to be measured, then read from elsewhere.
 */
#include "platform/Thread.h"

#include "platform/ClockInternal.h"

#include <ctime>
#include <exception>
#include <pthread.h>

namespace platform {

Thread::~Thread() {
    if (thread_.joinable()) thread_.join();
}

void NameCallingThread(const std::string& name) {
    if (name.empty()) return;
    ::pthread_setname_np(::pthread_self(), name.substr(0, 15).c_str());
}

bool Thread::Start(std::function<void()> body, Role role, const std::string& name) {
    // HostIo threads leave the count alone, so the manual clock does not wait for them.
    const bool counted = role == Role::Instrument;
    // Running from now on: an advance of the manual clock waits for it to block.
    if (counted) detail::RunningUp();
    try {
        thread_ = std::thread([counted, name, body = std::move(body)] {
            NameCallingThread(name);
            detail::SetThisThreadCounted(counted);
            struct End {
                bool counted;
                ~End() {
                    if (counted) detail::RunningDown();
                }
            } end{counted};
            body();
        });
    } catch (const std::exception&) {
        // No thread came to be, so no End guard will undo the increment made above.
        if (counted) detail::RunningDown();
        return false;
    }
    return true;
}

void Thread::Join() {
    if (thread_.joinable()) thread_.join();
}

void Thread::Detach() {
    if (thread_.joinable()) thread_.detach();
}

ThreadCpuClock ThreadCpuClock::OfCallingThread() {
    ThreadCpuClock clock;
    clockid_t id{};
    clock.valid_ = pthread_getcpuclockid(pthread_self(), &id) == 0;
    clock.id_ = static_cast<int>(id);
    return clock;
}

bool ThreadCpuClock::ReadMs(uint64_t& ms) const {
    timespec t{};
    if (!valid_ || clock_gettime(static_cast<clockid_t>(id_), &t) != 0) return false;
    // Rounds down to whole milliseconds: 2 s and 345678901 ns give 2000 + 345 = 2345.
    ms = static_cast<uint64_t>(t.tv_sec) * 1000 + static_cast<uint64_t>(t.tv_nsec) / 1000000;
    return true;
}

} // namespace platform
