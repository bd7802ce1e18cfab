#include "platform/TcpServer.h"

#include "platform/DescriptorWait.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

namespace {

constexpr size_t kReadChunk = 16384;

struct Connection {
    int fd = -1;
    TcpServer::ClientId id = 0;
    // A byte received or sent (steady clock ticks).
    std::atomic<std::chrono::steady_clock::rep> lastActive{0};
    void Touch() { lastActive.store(std::chrono::steady_clock::now().time_since_epoch().count()); }

    // The connection's own lock: senders on any thread and the closing.
    std::mutex lock;
    std::string out;     // unsent output from outStart on; keeps its room
    size_t outStart = 0; // bytes of `out` already sent
    bool shut = false;   // closed: nothing more is sent
    bool closeWhenSent = false;
    bool closeRequested = false;
    bool resumeRequested = false;
    size_t Queued() const { return out.size() - outStart; }

    // On the thread in HandleEvents only.
    bool paused = false;    // the handler holds its input back
    bool throttled = false; // too much output unsent: input not read
    bool inputEnded = false;
    bool closed = false;
};

using ConnectionPtr = std::shared_ptr<Connection>;

std::string ErrorText(int error) {
    char buffer[128];
    return std::string(strerror_r(error, buffer, sizeof buffer));
}

// TCP keepalive, so that a peer that vanished without a word (power cut,
// cable pulled) is noticed and its place freed.
void SetKeepAlive(int fd) {
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    const int idle = TcpServer::kKeepAliveIdleS;
    const int interval = TcpServer::kKeepAliveIntervalS;
    const int probes = TcpServer::kKeepAliveProbes;
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
}

bool WouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

class HostTcpServer : public TcpServer {
public:
    HostTcpServer(Handler& handler, int maxClients)
        : handler_(handler), maxClients_(maxClients > 0 ? maxClients : 1) {
        pollSet_.reserve(16);
        polled_.reserve(16);
    }
    ~HostTcpServer() override {
        Stop();
        if (listener_ >= 0) ::close(listener_);
    }

    bool Listen(const std::string& address, int port, std::string* error) override;
    int LocalPort() const override { return localPort_; }
    std::string LocalAddress() const override { return localAddress_; }
    bool Start() override;
    bool HandleEvents(InstrumentTime deadline) override;
    void Wake() override { wait_.Wake(); }
    void Stop() override;

    bool Send(ClientId client, const char* data, int count) override;
    int SendAll(const char* data, int count) override;
    void ResumeReceive(ClientId client) override;
    void Disconnect(ClientId client) override;
    void CloseWhenSent(ClientId client) override;
    int Evictions() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        return evictions_;
    }
    int ClientCount() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        return static_cast<int>(clients_.size());
    }

private:
    void Prepare();
    void Handle(const ConnectionPtr& c, short revents);
    void AcceptAll();
    void Admit(int fd);
    void Receive(const ConnectionPtr& c);
    void Flush(const ConnectionPtr& c);
    bool CanRead(const Connection& c) const {
        return !c.closed && !c.paused && !c.throttled && !c.inputEnded;
    }
    void Close(const ConnectionPtr& c);
    ConnectionPtr LongestIdleLocked() const;
    ConnectionPtr Find(ClientId id) const;
    bool Send(Connection& c, const char* data, size_t count, bool broadcast);
    // A sender or a request queued something the waiting thread must see.
    void Nudge() {
        if (polling_.load()) wait_.Wake();
    }

    Handler& handler_;
    const int maxClients_;
    int listener_ = -1;
    int localPort_ = 0;
    std::string localAddress_;
    std::atomic<bool> accepting_{false};
    bool acceptPaused_ = false; // out of descriptors: until a client leaves
    std::atomic<bool> stopping_{false};
    std::atomic<bool> polling_{false};
    DescriptorWait wait_;

    mutable std::mutex mutex_; // the client map, the driver and the counts
    std::condition_variable driverLeft_;
    bool driving_ = false;
    std::thread::id driver_;
    std::map<ClientId, ConnectionPtr> clients_;
    ClientId nextId_ = 0;
    int evictions_ = 0;

    // On the thread in HandleEvents.
    std::vector<pollfd> pollSet_;
    std::vector<ConnectionPtr> polled_; // the connection of each entry past the listener
    bool listenerPolled_ = false;
    char chunk_[kReadChunk];
};

bool HostTcpServer::Listen(const std::string& address, int port, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        if (listener_ >= 0) ::close(listener_);
        listener_ = -1;
        return false;
    };
    if (listener_ >= 0) return fail("already listening");
    if (port < 0 || port > 65535) return fail("invalid port " + std::to_string(port));
    sockaddr_storage storage{};
    socklen_t length = 0;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    if (::inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<uint16_t>(port));
        length = sizeof *v4;
    } else if (::inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<uint16_t>(port));
        length = sizeof *v6;
    } else {
        return fail("invalid address " + address);
    }
    listener_ = ::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener_ < 0) return fail(ErrorText(errno));
    const int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Each client's received bytes wait in a bounded kernel buffer (its
    // connections inherit it): a client that sends more than the port's task
    // takes is held back by its own side, whatever the host's autotuning.
    const int receiveBuffer = static_cast<int>(kReceiveBufferBytes);
    ::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&storage), length) != 0 ||
        ::listen(listener_, SOMAXCONN) != 0)
        return fail(ErrorText(errno));
    sockaddr_storage local{};
    socklen_t localLength = sizeof local;
    localPort_ = port;
    localAddress_ = address;
    if (::getsockname(listener_, reinterpret_cast<sockaddr*>(&local), &localLength) == 0) {
        char text[INET6_ADDRSTRLEN] = {};
        if (local.ss_family == AF_INET) {
            const auto* a = reinterpret_cast<sockaddr_in*>(&local);
            localPort_ = ntohs(a->sin_port);
            if (::inet_ntop(AF_INET, &a->sin_addr, text, sizeof text)) localAddress_ = text;
        } else if (local.ss_family == AF_INET6) {
            const auto* a = reinterpret_cast<sockaddr_in6*>(&local);
            localPort_ = ntohs(a->sin6_port);
            if (::inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text)) localAddress_ = text;
        }
    }
    return true;
}

bool HostTcpServer::Start() {
    if (listener_ < 0 || stopping_.load() || !wait_.IsValid()) return false;
    accepting_.store(true);
    Nudge();
    return true;
}

// ---- the thread in HandleEvents

// The descriptors to wait on: the listener while accepting, each client's
// input while it may be read and its output while some is queued. Closes
// first what was asked to close.
void HostTcpServer::Prepare() {
    pollSet_.clear();
    polled_.clear();
    listenerPolled_ = accepting_.load() && !acceptPaused_;
    if (listenerPolled_) pollSet_.push_back({listener_, POLLIN, 0});
    std::vector<ConnectionPtr>& all = polled_;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [id, c] : clients_)
            all.push_back(c);
    }
    size_t kept = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        const ConnectionPtr c = all[i];
        short events = 0;
        bool closeNow = false;
        {
            std::lock_guard<std::mutex> lock(c->lock);
            closeNow = c->closeRequested || (c->closeWhenSent && c->Queued() == 0);
            if (c->resumeRequested) {
                c->resumeRequested = false;
                c->paused = false;
            }
            if (c->Queued() > 0) events |= POLLOUT;
        }
        if (closeNow) {
            Close(c);
            continue;
        }
        if (CanRead(*c)) events |= POLLIN;
        pollSet_.push_back({c->fd, events, 0});
        all[kept++] = c;
    }
    all.resize(kept);
    pollSet_.push_back({-1, 0, 0}); // the wait's own entry
}

bool HostTcpServer::HandleEvents(InstrumentTime deadline) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_.load() || driving_) return false;
        driving_ = true;
        driver_ = std::this_thread::get_id();
    }
    polling_.store(true);
    Prepare();
    const int count = static_cast<int>(pollSet_.size()) - 1;
    const int ready = stopping_.load() ? 0 : wait_.Wait(pollSet_.data(), count, deadline);
    polling_.store(false);
    if (ready > 0 && !stopping_.load()) {
        size_t first = 0;
        if (listenerPolled_) {
            first = 1;
            if (pollSet_[0].revents & POLLIN) AcceptAll();
        }
        for (size_t i = first; i < static_cast<size_t>(count); ++i)
            if (pollSet_[i].revents != 0) Handle(polled_[i - first], pollSet_[i].revents);
    }
    polled_.clear();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        driving_ = false;
        driver_ = std::thread::id();
    }
    driverLeft_.notify_all();
    return !stopping_.load();
}

void HostTcpServer::Handle(const ConnectionPtr& c, short revents) {
    if (c->closed) return;
    if (revents & POLLOUT) Flush(c);
    if (c->closed) return;
    if (revents & POLLNVAL) {
        Close(c);
        return;
    }
    if ((revents & (POLLIN | POLLHUP | POLLERR)) && CanRead(*c)) {
        Receive(c);
        return;
    }
    // Gone while its input is held back: nothing more can be read or sent.
    if (revents & (POLLHUP | POLLERR)) Close(c);
}

void HostTcpServer::AcceptAll() {
    for (;;) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            Admit(fd);
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED) continue;
        // Out of descriptors and the like: no more accepting until a
        // client leaves.
        if (!WouldBlock(errno)) acceptPaused_ = true;
        return;
    }
}

ConnectionPtr HostTcpServer::LongestIdleLocked() const {
    ConnectionPtr idlest;
    for (const auto& [id, c] : clients_)
        if (!c->closed && (!idlest || c->lastActive.load() < idlest->lastActive.load())) idlest = c;
    return idlest;
}

// A full port closes the connection idle the longest, so that idle or
// forgotten clients can never shut everyone else out.
void HostTcpServer::Admit(int fd) {
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    SetKeepAlive(fd);
    ConnectionPtr evicted;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (static_cast<int>(clients_.size()) >= maxClients_) {
            evicted = LongestIdleLocked();
            ++evictions_;
        }
    }
    if (evicted) Close(evicted);
    auto c = std::make_shared<Connection>();
    c->fd = fd;
    c->Touch();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        c->id = ++nextId_;
        clients_[c->id] = c;
    }
    handler_.ClientConnected(c->id);
}

void HostTcpServer::Receive(const ConnectionPtr& c) {
    const ssize_t n = ::recv(c->fd, chunk_, sizeof chunk_, MSG_DONTWAIT);
    if (n < 0) {
        if (!WouldBlock(errno)) Close(c);
        return;
    }
    if (n == 0) {
        c->inputEnded = true;
        handler_.InputEnded(c->id); // half-closed: it may still read
        return;
    }
    c->Touch();
    {
        std::lock_guard<std::mutex> lock(c->lock);
        c->throttled = c->Queued() > kHighWaterBytes;
    }
    if (!handler_.DataReceived(c->id, chunk_, static_cast<int>(n))) c->paused = true;
}

// Everything queued goes out in one write.
void HostTcpServer::Flush(const ConnectionPtr& c) {
    bool failed = false;
    bool finished = false;
    {
        std::lock_guard<std::mutex> lock(c->lock);
        if (c->shut) return;
        while (c->Queued() > 0) {
            const ssize_t n = ::send(c->fd, c->out.data() + c->outStart, c->Queued(),
                                     MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n < 0) {
                failed = !WouldBlock(errno);
                break;
            }
            c->outStart += static_cast<size_t>(n);
            c->Touch();
        }
        if (c->Queued() == 0) {
            c->out.clear();
            c->outStart = 0;
        }
        if (c->throttled && c->Queued() <= kLowWaterBytes) c->throttled = false;
        finished = c->closeWhenSent && c->Queued() == 0;
    }
    if (failed || finished) Close(c);
}

void HostTcpServer::Close(const ConnectionPtr& c) {
    if (!c || c->closed) return;
    c->closed = true;
    {
        // No sender is inside the socket while it closes.
        std::lock_guard<std::mutex> lock(c->lock);
        c->shut = true;
        ::shutdown(c->fd, SHUT_RDWR);
        ::close(c->fd);
        c->fd = -1;
        std::string().swap(c->out);
        c->outStart = 0;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        clients_.erase(c->id);
    }
    acceptPaused_ = false;
    handler_.ClientDisconnected(c->id);
}

ConnectionPtr HostTcpServer::Find(ClientId id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = clients_.find(id);
    return it == clients_.end() ? nullptr : it->second;
}

void HostTcpServer::Stop() {
    if (stopping_.exchange(true)) return;
    accepting_.store(false);
    wait_.Wake();
    std::vector<ConnectionPtr> all;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // The thread in HandleEvents leaves once it sees the wake.
        if (driver_ != std::this_thread::get_id())
            driverLeft_.wait(lock, [&] { return !driving_; });
        for (auto& [id, c] : clients_)
            all.push_back(c);
    }
    if (listener_ >= 0) ::close(listener_);
    listener_ = -1;
    for (auto& c : all)
        Close(c);
}

// ---- any thread

// The caller's thread sends at once what the socket takes without waiting;
// only the rest is queued, and once anything is queued, later bytes go
// behind it.
bool HostTcpServer::Send(Connection& c, const char* data, size_t count, bool broadcast) {
    {
        std::lock_guard<std::mutex> lock(c.lock);
        if (c.shut || c.closeRequested) return false;
        if (broadcast && c.Queued() > kMaxBroadcastQueuedBytes) return false;
        if (c.Queued() == 0) {
            const ssize_t n = ::send(c.fd, data, count, MSG_DONTWAIT | MSG_NOSIGNAL);
            const size_t done = n > 0 ? static_cast<size_t>(n) : 0;
            if (done > 0) c.Touch();
            if (done == count) return true;
            if (n < 0 && !WouldBlock(errno))
                return true; // the waiting thread sees the error and closes
            data += done;
            count -= done;
        }
        c.out.append(data, count);
    }
    Nudge();
    return true;
}

bool HostTcpServer::Send(ClientId client, const char* data, int count) {
    if (!data || count <= 0) return true;
    if (stopping_.load()) return false;
    const ConnectionPtr c = Find(client);
    return c && Send(*c, data, static_cast<size_t>(count), false);
}

int HostTcpServer::SendAll(const char* data, int count) {
    if (!data || count <= 0 || stopping_.load()) return 0;
    std::vector<ConnectionPtr> all;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        all.reserve(clients_.size());
        for (auto& [id, c] : clients_)
            all.push_back(c);
    }
    int reached = 0;
    for (const ConnectionPtr& c : all)
        if (Send(*c, data, static_cast<size_t>(count), true)) ++reached;
    return reached;
}

void HostTcpServer::ResumeReceive(ClientId client) {
    const ConnectionPtr c = Find(client);
    if (!c) return;
    {
        std::lock_guard<std::mutex> lock(c->lock);
        c->resumeRequested = true;
    }
    Nudge();
}

// The socket is shut at once, so the peer sees the end even while the
// waiting thread is busy; it is closed and forgotten there.
void HostTcpServer::Disconnect(ClientId client) {
    const ConnectionPtr c = Find(client);
    if (!c) return;
    {
        std::lock_guard<std::mutex> lock(c->lock);
        if (c->shut) return;
        c->closeRequested = true;
        ::shutdown(c->fd, SHUT_RDWR);
    }
    wait_.Wake();
}

void HostTcpServer::CloseWhenSent(ClientId client) {
    const ConnectionPtr c = Find(client);
    if (!c) return;
    {
        std::lock_guard<std::mutex> lock(c->lock);
        c->closeWhenSent = true;
    }
    Nudge();
}

} // namespace

std::unique_ptr<TcpServer> MakeHostTcpServer(TcpServer::Handler& handler, int maxClients) {
    return std::make_unique<HostTcpServer>(handler, maxClients);
}

} // namespace platform
