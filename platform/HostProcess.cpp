/*
 * Gathers termination signals and requests from within the program into one queue, which the host
 * loop empties through WaitHostEvent. A signal passes from the handler through a pipe to a
 * detached thread, which queues a Terminate event, while RequestReset and RequestTerminate queue
 * theirs directly on the calling thread. The other functions wrap the working directory, the
 * program's path, the display variables and exec.
 */
#include "platform/HostProcess.h"

#include "platform/Thread.h"

#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include <cerrno>
#include <fcntl.h>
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

// Never destroyed: the signal thread may still use it while the process exits.
EventQueue& Queue() {
    static EventQueue* q = new EventQueue;
    return *q;
}

void Push(HostEvent e) {
    EventQueue& q = Queue();
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        q.events.push_back(e);
    }
    q.cv.notify_all();
}

// Termination signals are turned into host events through a pipe: the
// handler only writes a byte (async-signal-safe), whichever thread it runs
// on, and a reader thread queues the event.
int& SignalPipeWriter() {
    // Stays -1 until the pipe exists; the handler then writes nothing.
    static int fd = -1;
    return fd;
}

void OnTerminationSignal(int) {
    // The write may change errno, and the interrupted code may be about to check its own value.
    const int saved = errno;
    const char byte = 1;
    if (SignalPipeWriter() >= 0) (void)!::write(SignalPipeWriter(), &byte, 1);
    errno = saved;
}

void SignalThread(int readFd) {
    char byte;
    for (;;) {
        const ssize_t n = ::read(readFd, &byte, 1);
        if (n == 1)
            Push(HostEvent{HostEvent::Kind::Terminate, 0});
        else if (n < 0 && errno != EINTR)
            return;
    }
}

} // namespace

void PrepareProcessSignals() {
    std::signal(SIGPIPE, SIG_IGN);
    EventQueue& q = Queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    if (q.signalThreadStarted) return;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    // Set before the handlers are installed below, so that a signal arriving at once already finds
    // the pipe.
    SignalPipeWriter() = fds[1];
    q.signalThreadStarted = true;
    std::thread([fd = fds[0]] {
        NameCallingThread("signals");
        SignalThread(fd);
    }).detach();
    struct sigaction sa {};
    sa.sa_handler = &OnTerminationSignal;
    sigemptyset(&sa.sa_mask);
    // Restartable system calls interrupted by the handler resume instead of failing with EINTR.
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGHUP, &sa, nullptr); // the terminal went away: shut down as for SIGTERM
}

HostEvent WaitHostEvent() {
    EventQueue& q = Queue();
    std::unique_lock<std::mutex> lock(q.mutex);
    // The predicate also covers events queued before the wait began and spurious wake-ups.
    q.cv.wait(lock, [&] { return !q.events.empty(); });
    HostEvent e = q.events.front();
    q.events.pop_front();
    return e;
}

void RequestReset(int exitCode) {
    Push(HostEvent{HostEvent::Kind::Reset, exitCode});
}

void RequestTerminate() {
    Push(HostEvent{HostEvent::Kind::Terminate, 0});
}

bool ChangeDirectory(const std::string& path) {
    return ::chdir(path.c_str()) == 0;
}

std::string ProgramPath() {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) return std::string();
    // readlink adds no terminating zero, so the length comes from its result.
    return std::string(buf, static_cast<size_t>(n));
}

bool DisplayAvailable() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as absent.
    return (x && *x) || (w && *w);
}

void ReexecSelf(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    const std::string self = ProgramPath();
    ::execv(self.c_str(), argv.data());
}

} // namespace platform
