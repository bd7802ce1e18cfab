#include "platform/TcpServer.h"

#include "platform/DescriptorWait.h"
#include "platform/OutputQueue.h"

#include <asio.hpp>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace platform {

namespace {

using asio::ip::tcp;

constexpr size_t kReadChunk = 16384;
// Queue blocks written by one gathered write at most.
constexpr size_t kMaxGather = 16;

// The sockets are Asio's, used synchronously in non-blocking mode: the
// thread in HandleEvents waits on their descriptors itself (DescriptorWait),
// so that the wait keeps instrument time, and the io_context is never run.
// Asio lets synchronous receives, sends and shutdowns of one socket run at
// once; a socket is set up before another thread can see it, and closed
// under the connection's lock on the thread in HandleEvents (or in Stop,
// once that thread has left).
struct Connection {
    explicit Connection(tcp::socket s) : socket(std::move(s)) {}
    tcp::socket socket;
    TcpServer::ClientId id = 0;
    // A byte received or sent (steady clock ticks).
    std::atomic<std::chrono::steady_clock::rep> lastActive{0};
    void Touch() { lastActive.store(std::chrono::steady_clock::now().time_since_epoch().count()); }

    // The connection's own lock: senders on any thread and the closing.
    std::mutex lock;
    OutputQueue out;   // unsent output
    bool shut = false; // closed: nothing more is sent
    bool closeWhenSent = false;
    bool closeRequested = false;
    bool resumeRequested = false;
    size_t Queued() const { return out.Size(); }

    // On the thread in HandleEvents only.
    bool paused = false;    // the handler holds its input back
    bool throttled = false; // too much output unsent: input not read
    bool inputEnded = false;
    bool closed = false;
};

using ConnectionPtr = std::shared_ptr<Connection>;

// An integer option of the TCP level that Asio has no name for.
template <int Name> class TcpIntOption {
public:
    explicit TcpIntOption(int value) : value_(value) {}
    template <class Protocol> int level(const Protocol&) const { return IPPROTO_TCP; }
    template <class Protocol> int name(const Protocol&) const { return Name; }
    template <class Protocol> const int* data(const Protocol&) const { return &value_; }
    template <class Protocol> size_t size(const Protocol&) const { return sizeof value_; }

private:
    int value_;
};

// TCP keepalive, so that a peer that vanished without a word (power cut,
// cable pulled) is noticed and its place freed.
void SetKeepAlive(tcp::socket& socket) {
    asio::error_code ec;
    socket.set_option(asio::socket_base::keep_alive(true), ec);
    socket.set_option(TcpIntOption<TCP_KEEPIDLE>(TcpServer::kKeepAliveIdleS), ec);
    socket.set_option(TcpIntOption<TCP_KEEPINTVL>(TcpServer::kKeepAliveIntervalS), ec);
    socket.set_option(TcpIntOption<TCP_KEEPCNT>(TcpServer::kKeepAliveProbes), ec);
}

// Asio opens descriptors without close-on-exec; a restart that re-executes
// the program must not hand its listener or its clients to the new image.
void CloseOnExec(int fd) {
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

// The text of an address (as given when the host cannot write it).
std::string AddressText(const asio::ip::address& address, const std::string& given) {
    try {
        return address.to_string();
    } catch (const std::exception&) {
        return given;
    }
}

bool WouldBlock(const asio::error_code& ec) {
    return ec == asio::error::would_block || ec == asio::error::try_again ||
           ec == asio::error::interrupted;
}

class HostTcpServer : public TcpServer {
public:
    HostTcpServer(Handler& handler, int maxClients)
        : handler_(handler), maxClients_(maxClients > 0 ? maxClients : 1) {
        pollSet_.reserve(16);
        polled_.reserve(16);
        gather_.reserve(kMaxGather);
    }
    ~HostTcpServer() override { Stop(); }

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
    void Admit(tcp::socket socket);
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
    // First in, last out: every socket goes before the context.
    asio::io_context io_;
    tcp::acceptor acceptor_{io_};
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
    std::vector<asio::const_buffer> gather_;
};

bool HostTcpServer::Listen(const std::string& address, int port, std::string* error) {
    asio::error_code ec;
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        if (acceptor_.is_open()) acceptor_.close(ec);
        return false;
    };
    if (acceptor_.is_open()) return fail("already listening");
    if (port < 0 || port > 65535) return fail("invalid port " + std::to_string(port));
    const asio::ip::address ip = asio::ip::make_address(address, ec);
    if (ec) return fail("invalid address " + address);
    const tcp::endpoint endpoint(ip, static_cast<unsigned short>(port));
    acceptor_.open(endpoint.protocol(), ec);
    if (ec) return fail(ec.message());
    CloseOnExec(acceptor_.native_handle());
    acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
    // Each client's received bytes wait in a bounded kernel buffer (its
    // connections inherit it): a client that sends more than the port's task
    // takes is held back by its own side, whatever the host's autotuning.
    acceptor_.set_option(
        asio::socket_base::receive_buffer_size(static_cast<int>(kReceiveBufferBytes)), ec);
    // A connection aborted before it was accepted is reported, not waited
    // through (a non-blocking accept would otherwise block until the next).
    acceptor_.set_option(asio::socket_base::enable_connection_aborted(true), ec);
    acceptor_.non_blocking(true, ec);
    if (!ec) acceptor_.bind(endpoint, ec);
    if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) return fail(ec.message());
    localPort_ = port;
    localAddress_ = address;
    const tcp::endpoint local = acceptor_.local_endpoint(ec);
    if (!ec) {
        localPort_ = local.port();
        localAddress_ = AddressText(local.address(), address);
    }
    return true;
}

bool HostTcpServer::Start() {
    if (!acceptor_.is_open() || stopping_.load() || !wait_.IsValid()) return false;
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
    if (listenerPolled_) pollSet_.push_back({acceptor_.native_handle(), POLLIN, 0});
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
        pollSet_.push_back({c->socket.native_handle(), events, 0});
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
        asio::error_code ec;
        tcp::socket socket = acceptor_.accept(ec);
        if (!ec) {
            Admit(std::move(socket));
            continue;
        }
        // A connection the peer gave up while it waited.
        if (ec == asio::error::connection_aborted || ec.value() == EPROTO ||
            ec == asio::error::interrupted)
            continue;
        // Out of descriptors and the like: no more accepting until a
        // client leaves.
        if (!WouldBlock(ec)) acceptPaused_ = true;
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
void HostTcpServer::Admit(tcp::socket socket) {
    CloseOnExec(socket.native_handle());
    asio::error_code ec;
    socket.non_blocking(true, ec);
    if (ec) return; // a socket that would block the port's task is not taken
    socket.set_option(tcp::no_delay(true), ec);
    SetKeepAlive(socket);
    ConnectionPtr evicted;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (static_cast<int>(clients_.size()) >= maxClients_) {
            evicted = LongestIdleLocked();
            ++evictions_;
        }
    }
    if (evicted) Close(evicted);
    auto c = std::make_shared<Connection>(std::move(socket));
    c->Touch();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        c->id = ++nextId_;
        clients_[c->id] = c;
    }
    handler_.ClientConnected(c->id);
}

void HostTcpServer::Receive(const ConnectionPtr& c) {
    asio::error_code ec;
    const size_t n = c->socket.read_some(asio::buffer(chunk_), ec);
    if (ec == asio::error::eof) {
        c->inputEnded = true;
        handler_.InputEnded(c->id); // half-closed: it may still read
        return;
    }
    if (ec) {
        if (!WouldBlock(ec)) Close(c);
        return;
    }
    c->Touch();
    {
        std::lock_guard<std::mutex> lock(c->lock);
        c->throttled = c->Queued() > kHighWaterBytes;
    }
    if (!handler_.DataReceived(c->id, chunk_, static_cast<int>(n))) c->paused = true;
}

// Everything queued goes out in one gathered write (Asio sends with
// MSG_NOSIGNAL: a vanished peer is an error code, never a signal).
void HostTcpServer::Flush(const ConnectionPtr& c) {
    bool failed = false;
    bool finished = false;
    {
        std::lock_guard<std::mutex> lock(c->lock);
        if (c->shut) return;
        while (c->Queued() > 0) {
            std::array<std::string_view, kMaxGather> pieces;
            const size_t count = c->out.Gather(pieces.data(), pieces.size());
            gather_.clear();
            for (size_t i = 0; i < count; ++i)
                gather_.push_back(asio::buffer(pieces[i].data(), pieces[i].size()));
            asio::error_code ec;
            const size_t n = c->socket.write_some(gather_, ec);
            if (ec || n == 0) {
                failed = ec && !WouldBlock(ec);
                break;
            }
            c->out.Consume(n);
            c->Touch();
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
        asio::error_code ec;
        c->socket.shutdown(tcp::socket::shutdown_both, ec);
        c->socket.close(ec);
        c->out.Clear();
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
    asio::error_code ec;
    acceptor_.close(ec);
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
            asio::error_code ec;
            const size_t done = c.socket.write_some(asio::buffer(data, count), ec);
            if (done > 0) c.Touch();
            if (done == count) return true;
            if (ec && !WouldBlock(ec)) return true; // the waiting thread sees the error and closes
            data += done;
            count -= done;
        }
        c.out.Append(data, count);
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
        asio::error_code ec;
        c->socket.shutdown(tcp::socket::shutdown_both, ec);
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
    try {
        return std::make_unique<HostTcpServer>(handler, maxClients);
    } catch (const std::exception&) {
        return nullptr; // the host refused the context's own descriptors
    }
}

} // namespace platform
