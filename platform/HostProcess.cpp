#include "platform/HostProcess.h"

#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include <limits.h>
#include <pthread.h>
#include <unistd.h>

namespace platform {

namespace {

struct EventQueue {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<HostEvent> events;
    bool signalThreadStarted = false;
};

EventQueue& Queue() {
    static EventQueue q;
    return q;
}

void Push(HostEvent e) {
    EventQueue& q = Queue();
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        q.events.push_back(e);
    }
    q.cv.notify_all();
}

sigset_t TerminationSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

void SignalThread() {
    const sigset_t set = TerminationSet();
    for (;;) {
        int sig = 0;
        if (sigwait(&set, &sig) == 0) Push(HostEvent{HostEvent::Kind::Terminate, 0});
    }
}

} // namespace

void PrepareProcessSignals() {
    std::signal(SIGPIPE, SIG_IGN);
    const sigset_t set = TerminationSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    EventQueue& q = Queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    if (!q.signalThreadStarted) {
        q.signalThreadStarted = true;
        std::thread(SignalThread).detach();
    }
}

HostEvent WaitHostEvent() {
    EventQueue& q = Queue();
    std::unique_lock<std::mutex> lock(q.mutex);
    q.cv.wait(lock, [&] { return !q.events.empty(); });
    HostEvent e = q.events.front();
    q.events.pop_front();
    return e;
}

void RequestReset(int exitCode) { Push(HostEvent{HostEvent::Kind::Reset, exitCode}); }

void RequestTerminate() { Push(HostEvent{HostEvent::Kind::Terminate, 0}); }

bool ChangeDirectory(const std::string& path) { return ::chdir(path.c_str()) == 0; }

std::string ProgramPath() {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) return std::string();
    return std::string(buf, static_cast<size_t>(n));
}

bool DisplayAvailable() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

void ReexecSelf(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The blocked termination signals stay blocked across exec; the new
    // image waits for them the same way.
    const std::string self = ProgramPath();
    ::execv(self.c_str(), argv.data());
}

} // namespace platform
