/*
 * Forks and executes the program with its standard output and error joined to two pipes whose read
 * ends stay here. No thread empties them: text reaches out_ and err_ when Drain runs, which the
 * waiting and reading methods call. Running collects the exit of the child into status_, and Wait,
 * Start and the destructor rely on that result.
 */
#include "SimProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

SimProcess::SimProcess() {
    char tmpl[] = "/tmp/n480sim-e2e-XXXXXX";
    // If mkdtemp fails, dir_ stays empty, the child's chdir fails and the run ends with status
    // 126.
    if (char* d = ::mkdtemp(tmpl)) dir_ = d;
}

SimProcess::SimProcess(std::string dir) : dir_(std::move(dir)), ownsDir_(false) {}

SimProcess::~SimProcess() {
    if (pid_ > 0 && Running()) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (outFd_ >= 0) ::close(outFd_);
    if (errFd_ >= 0) ::close(errFd_);
    if (ownsDir_ && !dir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
}

std::string SimProcess::ProgramPath() {
    const char* p = std::getenv("N480SIM");
    return p ? p : "build/n480sim";
}

bool SimProcess::Start(const std::vector<std::string>& args) {
    if (Running()) return false;
    // An ended run's pipes stay open until here, so its last output can still be read.
    for (int* fd : {&outFd_, &errFd_}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
    status_ = -1;
    out_.clear();
    err_.clear();
    int out[2];
    int err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) return false;
    const std::string program = ProgramPath();
    pid_ = ::fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::close(out[0]);
        ::close(err[0]);
        if (::chdir(dir_.c_str()) != 0) ::_exit(126);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    outFd_ = out[0];
    errFd_ = err[0];
    ::fcntl(outFd_, F_SETFL, O_NONBLOCK);
    ::fcntl(errFd_, F_SETFL, O_NONBLOCK);
    return true;
}

void SimProcess::Drain() {
    char buf[4096];
    for (int* fd : {&outFd_, &errFd_}) {
        if (*fd < 0) continue;
        for (;;) {
            const ssize_t n = ::read(*fd, buf, sizeof(buf));
            if (n > 0) {
                (fd == &outFd_ ? out_ : err_).append(buf, static_cast<size_t>(n));
                continue;
            }
            // An empty pipe (-1) and end of file (0) both end the loop; the descriptor stays open.
            break;
        }
    }
}

bool SimProcess::Running() {
    if (pid_ <= 0) return false;
    // Once the child is reaped its pid may be reused, so the stored status answers and no later
    // call waits for or signals that number.
    if (status_ >= 0) return false;
    int st = 0;
    const pid_t r = ::waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
        // An exit with 42 gives 42, a death by SIGKILL (9) gives 137; -1 stays free for "not
        // ended".
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        return false;
    }
    return true;
}

int SimProcess::Wait(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (Running()) {
        // Without this a child that fills a pipe would block in its write and never exit.
        Drain();
        if (std::chrono::steady_clock::now() > end) return -1;
        pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
        ::poll(fds, 2, 20);
    }
    // Picks up what the child wrote between the last pass and its exit.
    Drain();
    return status_;
}

int SimProcess::Terminate(std::chrono::milliseconds limit) {
    return Signal(SIGTERM, limit);
}

int SimProcess::Signal(int signal, std::chrono::milliseconds limit) {
    // For a child that has already ended, no signal is sent and Wait returns its stored status.
    if (Running()) ::kill(pid_, signal);
    return Wait(limit);
}

bool SimProcess::PortWasTaken() {
    return Errors().find("Address already in use") != std::string::npos;
}

void SimProcess::ClearOwnDir() {
    if (!ownsDir_ || dir_.empty()) return;
    std::error_code ec;
    // Removes the entries but keeps the directory, which the next Start changes into.
    for (const auto& entry : std::filesystem::directory_iterator(dir_, ec))
        std::filesystem::remove_all(entry.path(), ec);
}

std::string SimProcess::Output() {
    Drain();
    return out_;
}

std::string SimProcess::Errors() {
    Drain();
    return err_;
}

bool SimProcess::WaitForOutput(const std::string& text, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        Drain();
        // Searches everything since Start, so text printed before the call counts too.
        if (out_.find(text) != std::string::npos) return true;
        if (std::chrono::steady_clock::now() > end || !Running()) return false;
        pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
        ::poll(fds, 2, 50);
    }
}
