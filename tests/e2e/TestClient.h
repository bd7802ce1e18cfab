// Blocking test clients of the remote ports: a TCP connection and a
// pseudo-terminal, each sending bytes and reading CR LF lines with time-outs.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

using Ms = std::chrono::milliseconds;

// A byte stream on a descriptor with line reads.
class LineStream {
public:
    LineStream() = default;
    LineStream(const LineStream&) = delete;
    LineStream& operator=(const LineStream&) = delete;
    virtual ~LineStream() { Close(); }

    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }

    // Writes everything (MSG_NOSIGNAL on sockets); false on failure.
    bool Send(std::string_view bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = Write(bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }
    bool SendLine(std::string_view line) { return Send(std::string(line) + "\r"); }

    // One line ending in LF (a CR before it is removed); false on time-out
    // or end of stream.
    bool ReadLine(std::string& line, Ms limit = Ms(5000)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            const size_t lf = buffer_.find('\n');
            if (lf != std::string::npos) {
                line = buffer_.substr(0, lf);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                buffer_.erase(0, lf + 1);
                return true;
            }
            if (!Fill(deadline)) return false;
        }
    }
    // Up to `count` lines; stops early on time-out.
    std::vector<std::string> ReadLines(int count, Ms limit = Ms(5000)) {
        std::vector<std::string> lines;
        std::string line;
        while (static_cast<int>(lines.size()) < count && ReadLine(line, limit))
            lines.push_back(line);
        return lines;
    }
    // True when no byte arrives within `limit` (and none is buffered).
    bool Quiet(Ms limit) {
        if (!buffer_.empty()) return false;
        return !Fill(std::chrono::steady_clock::now() + limit) && buffer_.empty();
    }
    // True once the other side closed (within `limit`); data before is dropped.
    bool WaitClosed(Ms limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (Fill(deadline))
            buffer_.clear();
        return eof_;
    }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

protected:
    void Adopt(int fd) {
        Close();
        fd_ = fd;
        buffer_.clear();
        eof_ = false;
    }
    virtual ssize_t Write(const char* data, size_t n) { return ::write(fd_, data, n); }

private:
    bool Fill(std::chrono::steady_clock::time_point deadline) {
        if (fd_ < 0 || eof_) return false;
        const auto left =
            std::chrono::duration_cast<Ms>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd_, POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left.count()));
        if (r <= 0) return false;
        char chunk[4096];
        const ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n <= 0) {
            eof_ = true;
            return false;
        }
        buffer_.append(chunk, static_cast<size_t>(n));
        return true;
    }

    int fd_ = -1;
    bool eof_ = false;
    std::string buffer_;
};

class TcpClient : public LineStream {
public:
    bool Connect(const std::string& address, int port) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(static_cast<uint16_t>(port));
        if (::inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1 ||
            ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
            ::close(fd);
            return false;
        }
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        Adopt(fd);
        return true;
    }
    // Vanishes without a goodbye: the connection is reset.
    void Abort() {
        if (!IsOpen()) return;
        const linger l{1, 0};
        ::setsockopt(Fd(), SOL_SOCKET, SO_LINGER, &l, sizeof l);
        Close();
    }

protected:
    ssize_t Write(const char* data, size_t n) override {
        return ::send(Fd(), data, n, MSG_NOSIGNAL);
    }
};

// The user's side of a pseudo-terminal (or any terminal path), raw.
class TerminalClient : public LineStream {
public:
    bool Open(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return false;
        termios t{};
        if (::tcgetattr(fd, &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(fd, TCSANOW, &t);
        }
        Adopt(fd);
        return true;
    }
};

// Whether `port` on 127.0.0.1 can be bound now.
inline bool TcpPortIsFree(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(static_cast<uint16_t>(port));
    const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    ::close(fd);
    return free;
}

// A TCP port that is free now, chosen below the kernel's ephemeral range:
// the client sockets of tests running alongside are given ports from that
// range, so they never take one chosen here before the program binds it.
inline int FreeTcpPort() {
    int low = 32768, high = 60999;
    if (FILE* f = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
        if (std::fscanf(f, "%d %d", &low, &high) != 2) low = 32768;
        std::fclose(f);
    }
    const int first = low > 11024 ? 10000 : high + 1;
    const int last = low > 11024 ? low - 1 : 65535;
    thread_local std::mt19937 pick(std::random_device{}() ^ static_cast<unsigned>(::getpid()));
    std::uniform_int_distribution<int> in(first, last);
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int port = in(pick);
        if (TcpPortIsFree(port)) return port;
    }
    return 0;
}

// Holds a listening port on 127.0.0.1 so that no one else can have it.
class PortHolder {
public:
    PortHolder() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof sa;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 &&
            ::listen(fd_, 1) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len) == 0)
            port_ = ntohs(sa.sin_port);
    }
    ~PortHolder() { ::close(fd_); }
    PortHolder(const PortHolder&) = delete;
    PortHolder& operator=(const PortHolder&) = delete;
    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

} // namespace e2e

namespace e2e {

// Where the program said its ports are: "TCP1 listening on 127.0.0.1:3000"
// gives tcp["TCP1"] = 3000, "COM1 on /dev/pts/7" gives com["COM1"].
struct PortMap {
    std::string address;
    int tcp1 = 0, tcp2 = 0;
    std::string com1, com2;
};

inline PortMap ParsePortLines(const std::string& output) {
    PortMap map;
    size_t pos = 0;
    while (pos < output.size()) {
        size_t end = output.find('\n', pos);
        if (end == std::string::npos) end = output.size();
        std::string line = output.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        pos = end + 1;
        const std::string listening = " listening on ";
        const size_t at = line.find(listening);
        if (at == 4 && line.rfind("TCP", 0) == 0) {
            const std::string where = line.substr(at + listening.size());
            const size_t colon = where.rfind(':');
            if (colon == std::string::npos) continue;
            map.address = where.substr(0, colon);
            (line[3] == '1' ? map.tcp1 : map.tcp2) = std::atoi(where.c_str() + colon + 1);
        } else if (line.rfind("COM", 0) == 0 && line.compare(4, 4, " on ") == 0) {
            (line[3] == '1' ? map.com1 : map.com2) = line.substr(8);
        }
    }
    return map;
}

} // namespace e2e
