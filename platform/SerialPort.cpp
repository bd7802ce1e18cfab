/*
 * Carries bytes between the program and a terminal device or the master side of a pseudo-terminal.
 * Opening sets raw mode and then hands the descriptors, with a new eventfd, to one shared state
 * guarded by a mutex. Reads and writes register under that mutex, do their I/O without holding it
 * and sign off at the end, so settings and closing are not held up by a blocked reader. Closing
 * lets a pseudo-terminal's user catch up, marks the port as closing, signals the eventfd to wake
 * the waiters and frees the descriptors once the last registered call has left.
 */
#include "platform/SerialPort.h"

#include "platform/Clock.h"
#include "platform/DescriptorWait.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

// The mutex guards the descriptors, the count, the flag and the path. A registered call uses its
// own copies of fd and wakeFd without the lock; they stay valid because Close frees nothing while
// active is above 0.
struct PortState {
    std::mutex mutex;
    std::condition_variable idle;
    int fd = -1;
    // Stays -1 for a real device, which also makes Close skip the drain.
    int peerFd = -1;
    int wakeFd = -1; // written once at the close: wakes every waiter for good
    int active = 0;  // reads and writes in progress
    bool closing = false;
    std::string peerPath;
    DescriptorWait readWait; // the reader's wait, in instrument time
};

class HostSerialPort : public SerialPort {
public:
    // Destroying an open pseudo-terminal can block while its unread output drains.
    ~HostSerialPort() override { Close(); }
    bool Open(const std::string& path) override;
    bool OpenPseudoTerminal() override;
    bool IsOpen() const override;
    std::string PeerPath() const override;
    bool Apply(const LineSettings& settings) override;
    bool SetDtr(bool on) override;
    bool SetRts(bool on) override;
    bool SetBreak(bool on) override;
    int Write(const void* data, int count, int limitMs) override;
    int ReadUntil(void* buffer, int count, InstrumentTime deadline) override;
    void Close() override;

private:
    // Mutable so that the const queries can lock the mutex.
    mutable PortState state_;
};

bool MakeRaw(int fd) {
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) return false;
    cfmakeraw(&tio);
    // CLOCAL ignores the modem status lines, so a missing carrier does not hang up the port; CREAD
    // enables the receiver.
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}

// B0 stands for an unsupported rate. Apply must refuse it, since setting B0 as a speed would ask
// the line to hang up.
speed_t SpeedFor(int baud) {
    switch (baud) {
    case 300:
        return B300;
    case 600:
        return B600;
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    case 230400:
        return B230400;
    default:
        return B0;
    }
}

// Any value outside 5 to 7 gives 8 bits rather than an error.
tcflag_t SizeFlag(int dataBits) {
    switch (dataBits) {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    default:
        return CS8;
    }
}

void SetParity(termios& tio, Parity parity) {
    // The old bits must go first, as the settings start from those in force: a change from Mark to
    // Even would otherwise keep PARODD and CMSPAR.
    tio.c_cflag &= ~(PARENB | PARODD | CMSPAR);
    switch (parity) {
    case Parity::None:
        return;
    case Parity::Odd:
        tio.c_cflag |= PARENB | PARODD;
        return;
    case Parity::Even:
        tio.c_cflag |= PARENB;
        return;
    case Parity::Mark:
        // With CMSPAR the parity bit is constant, and PARODD selects which: set for mark (1),
        // clear for space (0).
        tio.c_cflag |= PARENB | PARODD | CMSPAR;
        return;
    case Parity::Space:
        tio.c_cflag |= PARENB | CMSPAR;
        return;
    }
}

void SetFlow(termios& tio, FlowControl flow) {
    tio.c_cflag &= ~CRTSCTS;
    // cfmakeraw clears IXON but leaves IXOFF and IXANY, so all three are reset here before a mode
    // is chosen.
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (flow == FlowControl::Hardware) tio.c_cflag |= CRTSCTS;
    if (flow == FlowControl::XonXoff) {
        tio.c_iflag |= IXON | IXOFF;
        // The XON and XOFF characters are set explicitly, because the device may have been left
        // with others.
        tio.c_cc[VSTART] = 17;
        tio.c_cc[VSTOP] = 19;
    }
}

// Rounds up, so 0.3 ms left gives 1 and the caller still waits; 0 means that the deadline has
// really passed.
int HostMsUntil(HostClock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - HostClock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    // The -1 keeps a second call from closing a number the system may have given to another file
    // since.
    fd = -1;
}

} // namespace

bool HostSerialPort::IsOpen() const {
    std::lock_guard<std::mutex> lock(state_.mutex);
    return state_.fd >= 0 && !state_.closing;
}

std::string HostSerialPort::PeerPath() const {
    std::lock_guard<std::mutex> lock(state_.mutex);
    return state_.peerPath;
}

// Takes ownership of both descriptors, even on failure: they are closed here if no eventfd can be
// made, so callers must not close them again.
static bool Adopt(PortState& impl, int fd, int peerFd, const std::string& peerPath) {
    const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        ::close(fd);
        if (peerFd >= 0) ::close(peerFd);
        return false;
    }
    std::lock_guard<std::mutex> lock(impl.mutex);
    impl.fd = fd;
    impl.peerFd = peerFd;
    impl.wakeFd = wake;
    impl.peerPath = peerPath;
    return true;
}

bool HostSerialPort::Open(const std::string& path) {
    if (IsOpen() || path.empty()) return false;
    // O_NONBLOCK keeps the open from waiting for a carrier and makes later reads and writes return
    // EAGAIN instead of blocking. O_NOCTTY keeps the device from becoming the process's
    // controlling terminal.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    // isatty turns away ordinary files and other paths that have no line settings.
    if (!isatty(fd) || !MakeRaw(fd)) {
        ::close(fd);
        return false;
    }
    return Adopt(state_, fd, -1, path);
}

bool HostSerialPort::OpenPseudoTerminal() {
    if (IsOpen()) return false;
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) return false;
    char name[128] = {};
    if (grantpt(master) != 0 || unlockpt(master) != 0 ||
        ptsname_r(master, name, sizeof name) != 0) {
        ::close(master);
        return false;
    }
    const int peer = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Raw mode is set on the peer side, whose line discipline would otherwise echo what the port
    // writes back to it and rework line ends.
    if (peer < 0 || !MakeRaw(peer) || fcntl(master, F_SETFL, O_NONBLOCK) != 0) {
        if (peer >= 0) ::close(peer);
        ::close(master);
        return false;
    }
    return Adopt(state_, master, peer, name);
}

bool HostSerialPort::Apply(const LineSettings& settings) {
    std::lock_guard<std::mutex> lock(state_.mutex);
    if (state_.fd < 0) return false;
    const speed_t speed = SpeedFor(settings.baud);
    termios tio{};
    // An unsupported rate is refused before the device is touched, so its old settings stay in
    // force.
    if (speed == B0 || tcgetattr(state_.fd, &tio) != 0) return false;
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag = (tio.c_cflag & ~CSIZE) | SizeFlag(settings.dataBits);
    SetParity(tio, settings.parity);
    // termios knows only one or two stop bits, so OneAndHalf takes the same flag as Two.
    if (settings.stopBits == StopBits::One)
        tio.c_cflag &= ~CSTOPB;
    else
        tio.c_cflag |= CSTOPB;
    SetFlow(tio, settings.flow);
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (cfsetispeed(&tio, speed) != 0 || cfsetospeed(&tio, speed) != 0) return false;
    return tcsetattr(state_.fd, TCSANOW, &tio) == 0;
}

static bool ModemLine(PortState& impl, int line, bool on) {
    std::lock_guard<std::mutex> lock(impl.mutex);
    if (impl.fd < 0) return false;
    // TIOCMBIS and TIOCMBIC change only the bits given, so DTR and RTS can be switched without
    // disturbing each other.
    return ioctl(impl.fd, on ? TIOCMBIS : TIOCMBIC, &line) == 0;
}

bool HostSerialPort::SetDtr(bool on) {
    return ModemLine(state_, TIOCM_DTR, on);
}
bool HostSerialPort::SetRts(bool on) {
    return ModemLine(state_, TIOCM_RTS, on);
}

bool HostSerialPort::SetBreak(bool on) {
    std::lock_guard<std::mutex> lock(state_.mutex);
    if (state_.fd < 0) return false;
    // A break lasts until it is switched off by a second call; nothing here times it.
    return ioctl(state_.fd, on ? TIOCSBRK : TIOCCBRK, 0) == 0;
}

// Registers a read or write; false when the port is closed or closing.
static bool Enter(PortState& impl, int& fd, int& wake) {
    std::lock_guard<std::mutex> lock(impl.mutex);
    // The check and the count share one lock with Close: a call is either counted before closing
    // is set, and waited for, or refused. Each true result needs exactly one Leave, or Close would
    // wait forever.
    if (impl.fd < 0 || impl.closing) return false;
    ++impl.active;
    fd = impl.fd;
    wake = impl.wakeFd;
    return true;
}

static void Leave(PortState& impl) {
    std::lock_guard<std::mutex> lock(impl.mutex);
    // Notified under the lock, so Close cannot see 0 and go on before the notification has been
    // made.
    if (--impl.active == 0) impl.idle.notify_all();
}

// Waits until fd is ready for `events` or the port is woken; false on wake,
// failure or time-out.
static bool WaitReady(int fd, int wake, short events, int timeoutMs) {
    for (;;) {
        pollfd fds[2] = {{fd, events, 0}, {wake, POLLIN, 0}};
        const int r = ::poll(fds, 2, timeoutMs);
        if (r < 0 && errno == EINTR) continue;
        // The wake wins even when fd is ready too, so a closing port is left promptly.
        if (r <= 0 || fds[1].revents != 0) return false;
        if (fds[0].revents & events) return true;
        return false; // hang-up or error without data
    }
}

int HostSerialPort::Write(const void* data, int count, int limitMs) {
    int fd = -1, wake = -1;
    if (!data || count <= 0 || !Enter(state_, fd, wake)) return 0;
    // A limit of 0 or less still tries the write, but ends at the first moment the port takes no
    // more.
    const auto deadline = DeadlineAfterMs(limitMs > 0 ? static_cast<uint64_t>(limitMs) : 0);
    const auto* p = static_cast<const uint8_t*>(data);
    int done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd, p + done, static_cast<size_t>(count - done));
        if (n > 0) {
            done += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) break;
        // Reached when the port's buffer is full. If 60 of 100 bytes went out before the time ran
        // out, the result is 60, and the caller has to send the rest.
        const int left = HostMsUntil(deadline);
        if (left <= 0 || !WaitReady(fd, wake, POLLOUT, left)) break;
    }
    Leave(state_);
    return done;
}

// Waits first: a byte seldom waits already when a command is read, and a
// wait that finds one ready costs no more than a read that finds none.
int HostSerialPort::ReadUntil(void* buffer, int count, InstrumentTime deadline) {
    int fd = -1, wake = -1;
    if (!buffer || count <= 0 || !Enter(state_, fd, wake)) return -1;
    int result = -1;
    for (;;) {
        // Only the first two entries are counted in the call below; the third is room for the
        // wait's own descriptor.
        pollfd fds[3] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}, {}};
        const int ready = state_.readWait.Wait(fds, 2, deadline);
        if (ready < 0 || fds[1].revents != 0) break; // failed, or closing
        if (ready == 0) {
            // A wait that ends with nothing ready may have been woken early, so only the clock
            // decides whether this is a time-out. Without a deadline the result is never 0.
            if (deadline != kNoDeadline && InstrumentNow() >= deadline) {
                result = 0;
                break;
            }
            continue; // woken early (the clock changed)
        }
        const ssize_t n = ::read(fd, buffer, static_cast<size_t>(count));
        if (n > 0) {
            result = static_cast<int>(n);
            break;
        }
        // End of file or a lasting error leaves the result at -1; EAGAIN and EINTR only lead to
        // another wait.
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) break;
    }
    Leave(state_);
    return result;
}

namespace {

// Closing a pseudo-terminal discards what its user has not read yet (the
// last lines before a reset, say). While the user keeps reading, waits for
// the rest to be taken; gives up once the reader makes no progress for
// kDrainStallMs (host time: nobody may be reading at all).
constexpr auto kDrainStall = std::chrono::milliseconds(500);
constexpr auto kDrainStep = std::chrono::milliseconds(10);

int Unread(int peerFd) {
    int pending = 0;
    // A failed query counts as empty, so a broken peer cannot prolong the drain.
    return ::ioctl(peerFd, FIONREAD, &pending) == 0 ? pending : 0;
}

// Bytes on their way into the reader's queue are not counted yet: the queue
// must be seen empty twice, a step apart.
void DrainPeer(int peerFd) {
    if (peerFd < 0) return;
    using Host = std::chrono::steady_clock;
    int last = Unread(peerFd);
    int emptySeen = 0;
    auto progress = Host::now();
    while (emptySeen < 2 && Host::now() - progress < kDrainStall) {
        std::this_thread::sleep_for(kDrainStep);
        const int now = Unread(peerFd);
        // Only a falling count is progress. With 300 bytes unread, a drop to 200 restarts the 500
        // ms; a count that stays or grows lets them run on.
        if (now < last) progress = Host::now();
        // Bytes that turn up after one empty look reset the count. A queue empty from the start
        // costs two steps, about 20 ms.
        emptySeen = now == 0 ? emptySeen + 1 : 0;
        last = now;
    }
}

} // namespace

void HostSerialPort::Close() {
    {
        std::lock_guard<std::mutex> lock(state_.mutex);
        if (state_.fd < 0 || state_.closing) return;
    }
    // Drained without the lock, so that reads and writes can go on meanwhile. Another thread may
    // close the port in that time, hence the second check below.
    DrainPeer(state_.peerFd);
    std::unique_lock<std::mutex> lock(state_.mutex);
    if (state_.fd < 0 || state_.closing) return;
    state_.closing = true;
    const uint64_t one = 1;
    // Nothing reads the eventfd back, so it stays readable and also wakes a call that has
    // registered but not yet begun to wait.
    [[maybe_unused]] const ssize_t n = ::write(state_.wakeFd, &one, sizeof one);
    // The wait releases the mutex, which Leave needs. Closing the descriptors earlier could let
    // their numbers be reused under a call still in progress.
    state_.idle.wait(lock, [&] { return state_.active == 0; });
    CloseFd(state_.fd);
    CloseFd(state_.peerFd);
    CloseFd(state_.wakeFd);
    state_.peerPath.clear();
    // Cleared last, with the descriptors back at -1, so the same object can be opened again.
    state_.closing = false;
}

std::unique_ptr<SerialPort> MakeHostSerialPort() {
    return std::make_unique<HostSerialPort>();
}

} // namespace platform
