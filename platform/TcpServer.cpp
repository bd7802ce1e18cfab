/*
 * Serves TCP clients from one thread running an Asio io_context, which accepts, reads, closes and
 * calls the handler. Send and SendAll try the socket directly on the caller's thread and queue
 * what it does not take; writeNext and written then send the queue on the server's thread.
 * Resuming, disconnecting and stopping are posted to that thread, so the flags it alone uses need
 * no lock. The server's mutex guards the client map, and each connection's own lock guards its
 * output queue and the closing of its socket. Listen must succeed before Start.
 */
#include "platform/TcpServer.h"

#include "platform/Thread.h"

#include <asio.hpp>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>

#include <array>
#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

namespace {

using asio::ip::tcp;

constexpr size_t kReadChunk = 4096;
constexpr auto kAcceptRetry = std::chrono::milliseconds(100);

struct Connection {
    explicit Connection(asio::io_context& io) : socket(io) {}
    tcp::socket socket;
    TcpServer::ClientId id = 0;
    std::array<char, kReadChunk> buffer{};
    // A byte received or sent (steady clock ticks).
    std::atomic<std::chrono::steady_clock::rep> lastActive{0};
    // Called by senders and by the server's thread, hence the atomic.
    void touch() { lastActive.store(std::chrono::steady_clock::now().time_since_epoch().count()); }
    // The connection's own lock: senders on any thread and the closing.
    std::mutex lock;
    std::deque<std::string> queue; // a deque keeps the strings in place as more are added
    // Bytes in the queue, including those of a write under way, which are subtracted once it
    // completes.
    size_t queued = 0;
    // The sender that sets it posts writeNext; others only append. So one chain of writes runs at
    // a time and the bytes keep their order.
    bool writing = false; // a write of the queue is under way on the server's thread
    bool closeWhenSent = false;
    bool shut = false; // closed: nothing more is sent
    // On the server's thread only.
    std::vector<asio::const_buffer> gather; // the queue's front entries being written
    // Senders may append during a write, so written() removes this many entries and not the whole
    // queue.
    size_t gathered = 0;                    // how many entries that is
    bool reading = false;                   // a read is outstanding
    bool paused = false;                    // the handler holds its input back
    bool throttled = false;                 // too much output unsent: input not read
    bool inputEnded = false;
    bool closed = false;
};

using ConnectionPtr = std::shared_ptr<Connection>;

} // namespace

struct TcpServer::Impl {
    // A limit of 0 or less becomes 1.
    Impl(Handler& h, int max) : handler(h), maxClients(max > 0 ? max : 1) {}

    void accept();
    void accepted(const ConnectionPtr& c);
    void read(const ConnectionPtr& c);
    void readIfAllowed(const ConnectionPtr& c);
    void writeNext(const ConnectionPtr& c);
    void written(const ConnectionPtr& c);
    bool send(const ConnectionPtr& c, const char* data, size_t count, bool broadcast);
    void close(const ConnectionPtr& c);
    void closeAll();
    ConnectionPtr longestIdleLocked() const;
    ConnectionPtr find(ClientId id) const;

    Handler& handler;
    int maxClients;
    asio::io_context io;
    tcp::acceptor acceptor{io};
    asio::steady_timer retry{io};
    std::thread thread;
    mutable std::mutex mutex;
    std::map<ClientId, ConnectionPtr> clients;
    // Raised before use, so the first client gets 1 and 0 stands for a connection not yet
    // registered.
    ClientId nextId = 0;
    int evictions = 0;
    bool stopping = false;
    int localPort = 0;
    std::string localAddress;
};

// ---- the server's thread

void TcpServer::Impl::accept() {
    // The completion handlers hold this shared pointer, so a connection outlives its removal from
    // the map until its last operation has ended.
    auto c = std::make_shared<Connection>(io);
    acceptor.async_accept(c->socket, [this, c](const asio::error_code& ec) {
        if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
        if (!ec) {
            accepted(c);
            accept();
            return;
        }
        // Out of descriptors and the like: try again shortly.
        retry.expires_after(kAcceptRetry);
        retry.async_wait([this](const asio::error_code& e) {
            if (!e && acceptor.is_open()) accept();
        });
    });
}

// TCP keepalive, so that a peer that vanished without a word (power cut,
// cable pulled) is noticed and its place freed.
void setKeepAlive(tcp::socket& socket) {
    asio::error_code ec;
    socket.set_option(asio::socket_base::keep_alive(true), ec);
    const int fd = socket.native_handle();
    // After the idle time without traffic the kernel sends probes at the interval, and drops the
    // connection when that number goes unanswered.
    const int idle = TcpServer::kKeepAliveIdleS;
    const int interval = TcpServer::kKeepAliveIntervalS;
    const int probes = TcpServer::kKeepAliveProbes;
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
}

// The caller holds the server's mutex. Returns null when there is no open client.
ConnectionPtr TcpServer::Impl::longestIdleLocked() const {
    ConnectionPtr idlest;
    for (const auto& [id, c] : clients)
        if (!c->closed && (!idlest || c->lastActive.load() < idlest->lastActive.load())) idlest = c;
    return idlest;
}

// A full port closes the connection idle the longest, so that idle or
// forgotten clients can never shut everyone else out.
void TcpServer::Impl::accepted(const ConnectionPtr& c) {
    asio::error_code ec;
    c->socket.set_option(tcp::no_delay(true), ec);
    setKeepAlive(c->socket);
    ConnectionPtr evicted;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // A client accepted while the server stops is dropped before it gets an id, and the
        // handler does not hear of it.
        if (stopping) {
            c->socket.close(ec);
            return;
        }
        // With a limit of 4 and 4 clients present, one is closed and the newcomer again makes 4.
        if (static_cast<int>(clients.size()) >= maxClients) {
            evicted = longestIdleLocked();
            ++evictions;
        }
    }
    // close() locks the server's mutex itself, so it must run outside the block above. The handler
    // hears of this disconnection before the new connection.
    if (evicted) close(evicted);
    {
        std::lock_guard<std::mutex> lock(mutex);
        c->id = ++nextId;
        c->touch();
        clients[c->id] = c;
    }
    // The client is already in the map, so the handler can send to it from this call. Reading
    // starts afterwards, so no data is reported before the connection.
    handler.ClientConnected(c->id);
    readIfAllowed(c);
}

void TcpServer::Impl::readIfAllowed(const ConnectionPtr& c) {
    // Every read starts through this check, which keeps at most one outstanding; the shared buffer
    // is not refilled while the handler uses it.
    if (c->closed || c->reading || c->paused || c->throttled || c->inputEnded) return;
    read(c);
}

void TcpServer::Impl::read(const ConnectionPtr& c) {
    c->reading = true;
    c->socket.async_read_some(
        asio::buffer(c->buffer), [this, c](const asio::error_code& ec, size_t n) {
            c->reading = false;
            // Closing aborts the outstanding read, but its completion still arrives here and must
            // not reach the handler.
            if (c->closed) return;
            if (ec == asio::error::eof) {
                c->inputEnded = true;
                handler.InputEnded(c->id); // half-closed: it may still read
                return;
            }
            if (ec) {
                close(c);
                return;
            }
            c->touch();
            {
                std::lock_guard<std::mutex> lock(c->lock);
                // A client that does not take its output gets no more input read. Bytes above the
                // mark mean that a write is under way, and its completion resumes the reading in
                // written().
                c->throttled = c->queued > TcpServer::kHighWaterBytes;
            }
            // False means that the handler wants no more for now. ResumeReceive works through a
            // posted task, so even a call made before this flag is set takes effect after it.
            if (!handler.DataReceived(c->id, c->buffer.data(), static_cast<int>(n)))
                c->paused = true;
            readIfAllowed(c);
        });
}

// Everything queued so far goes out in one gathered write.
void TcpServer::Impl::writeNext(const ConnectionPtr& c) {
    bool finished = false;
    c->gather.clear();
    {
        std::lock_guard<std::mutex> lock(c->lock);
        if (c->closed) {
            c->writing = false;
            return;
        }
        if (c->queue.empty()) {
            // Cleared under the lock that senders hold: a sender either had its bytes seen here or
            // finds the flag clear and posts a new writeNext.
            c->writing = false;
            finished = c->closeWhenSent;
        } else {
            // The buffers only point into the queued strings, so the entries must stay in the
            // queue until written() removes them.
            for (const std::string& s : c->queue)
                c->gather.push_back(asio::buffer(s));
        }
    }
    c->gathered = c->gather.size();
    // Runs after the lock is released, because close() takes the same lock.
    if (finished) close(c); // everything it was due has gone out
    if (c->gathered == 0) return;
    // Asio sends with MSG_NOSIGNAL: a vanished peer is an error code here.
    asio::async_write(c->socket, c->gather, [this, c](const asio::error_code& ec, size_t) {
        if (ec) {
            close(c);
            return;
        }
        written(c);
    });
}

void TcpServer::Impl::written(const ConnectionPtr& c) {
    bool resume = false;
    {
        std::lock_guard<std::mutex> lock(c->lock);
        for (size_t i = 0; i < c->gathered; ++i) {
            c->queued -= c->queue.front().size();
            c->queue.pop_front();
        }
        // Reading resumes at the low mark, not as soon as the queue falls below the high one, so
        // it does not switch on and off with each write.
        resume = c->throttled && c->queued <= TcpServer::kLowWaterBytes;
    }
    c->gathered = 0;
    c->touch();
    if (resume) {
        c->throttled = false;
        readIfAllowed(c);
    }
    // Sends what was queued during the last write, or ends the chain when there is nothing.
    writeNext(c);
}

void TcpServer::Impl::close(const ConnectionPtr& c) {
    // Several paths can close the same connection, such as a failed read and a failed write; the
    // flag lets one through, so the handler hears of it once.
    if (!c || c->closed) return;
    c->closed = true;
    asio::error_code ec;
    {
        // No sender is inside the socket while it closes.
        std::lock_guard<std::mutex> lock(c->lock);
        // The senders' counterpart of closed, set under their lock. After it no sender uses the
        // native handle, whose number the system may give to another socket.
        c->shut = true;
        c->socket.shutdown(tcp::socket::shutdown_both, ec);
        c->socket.close(ec);
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Removed before the handler is told, so a Send to this id from the callback returns
        // false.
        clients.erase(c->id);
    }
    handler.ClientDisconnected(c->id);
}

void TcpServer::Impl::closeAll() {
    asio::error_code ec;
    acceptor.close(ec);
    retry.cancel();
    std::vector<ConnectionPtr> all;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Copied first, because close() locks the mutex and erases from the map.
        for (auto& [id, c] : clients)
            all.push_back(c);
    }
    for (auto& c : all)
        close(c);
}

ConnectionPtr TcpServer::Impl::find(ClientId id) const {
    std::lock_guard<std::mutex> lock(mutex);
    const auto it = clients.find(id);
    return it == clients.end() ? nullptr : it->second;
}

// ---- the interface

TcpServer::TcpServer(Handler& handler, int maxClients)
    : impl_(std::make_unique<Impl>(handler, maxClients)) {}

TcpServer::~TcpServer() {
    Stop();
}

bool TcpServer::Listen(const std::string& address, int port, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        asio::error_code ignored;
        // Leaves the acceptor closed, so that Listen can be tried again with another address or
        // port.
        impl_->acceptor.close(ignored);
        return false;
    };
    if (port < 0 || port > 65535) return fail("invalid port " + std::to_string(port));
    asio::error_code ec;
    const asio::ip::address addr = asio::ip::make_address(address, ec);
    if (ec) return fail("invalid address " + address);
    const tcp::endpoint endpoint(addr, static_cast<unsigned short>(port));
    tcp::acceptor& a = impl_->acceptor;
    if (a.open(endpoint.protocol(), ec)) return fail(ec.message());
    // Lets a restarted server bind while old connections on the port are still in TIME_WAIT.
    a.set_option(tcp::acceptor::reuse_address(true), ec);
    if (a.bind(endpoint, ec)) return fail(ec.message());
    if (a.listen(asio::socket_base::max_listen_connections, ec)) return fail(ec.message());
    const tcp::endpoint local = a.local_endpoint(ec);
    // Port 0 lets the system choose a free port, so the real one is read back from the socket.
    impl_->localPort = ec ? port : local.port();
    impl_->localAddress = ec ? address : local.address().to_string();
    return true;
}

int TcpServer::LocalPort() const {
    return impl_->localPort;
}

std::string TcpServer::LocalAddress() const {
    return impl_->localAddress;
}

bool TcpServer::Start(const std::string& threadName) {
    if (!impl_->acceptor.is_open() || impl_->thread.joinable()) return false;
    // Queued before the thread starts: io.run() returns at once when it has no work.
    impl_->accept();
    impl_->thread = std::thread([this, threadName] {
        NameCallingThread(threadName);
        impl_->io.run();
    });
    return true;
}

// Joins the server's thread, so it must be called from another thread and not from a handler
// callback.
void TcpServer::Stop() {
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        // Set before the closing is posted, so Send and SendAll refuse new data from here on.
        impl_->stopping = true;
    }
    if (!impl_->thread.joinable()) {
        asio::error_code ignored;
        impl_->acceptor.close(ignored);
        return;
    }
    // Every pending operation then ends as aborted and the thread's run
    // returns.
    asio::post(impl_->io, [this] { impl_->closeAll(); });
    impl_->thread.join();
}

// The caller's thread sends at once what the socket takes without waiting;
// only the rest is queued for the server's thread, and once anything is
// queued, later bytes go behind it.
bool TcpServer::Impl::send(const ConnectionPtr& c, const char* data, size_t count, bool broadcast) {
    {
        std::lock_guard<std::mutex> lock(c->lock);
        if (c->shut) return false;
        // A slow client misses broadcasts instead of piling them up. Data sent to one client has
        // no such limit.
        if (broadcast && c->queued > TcpServer::kMaxBroadcastQueuedBytes) return false;
        // With a write under way the direct attempt is skipped, since it would overtake the queued
        // bytes.
        if (!c->writing) {
            const ssize_t n =
                ::send(c->socket.native_handle(), data, count, MSG_DONTWAIT | MSG_NOSIGNAL);
            // If the socket takes 600 of 1000 bytes, the pointer moves on by 600 and the last 400
            // are queued. With EAGAIN done is 0 and all of it is queued.
            const size_t done = n > 0 ? static_cast<size_t>(n) : 0;
            if (done > 0) c->touch();
            if (done == count) return true;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                return true; // the server's thread sees the error on its read and closes
            data += done;
            count -= done;
        }
        c->queue.emplace_back(data, count);
        c->queued += count;
        if (c->writing) return true;
        c->writing = true;
    }
    asio::post(io, [this, c] { writeNext(c); });
    return true;
}

bool TcpServer::Send(ClientId client, const char* data, int count) {
    if (!data || count <= 0) return true;
    ConnectionPtr c;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        if (impl_->stopping) return false;
        const auto it = impl_->clients.find(client);
        if (it == impl_->clients.end()) return false;
        // The copied pointer keeps the connection alive after the mutex is released, so a slow
        // send does not hold up the map.
        c = it->second;
    }
    return impl_->send(c, data, static_cast<size_t>(count), false);
}

int TcpServer::SendAll(const char* data, int count) {
    if (!data || count <= 0) return 0;
    std::vector<ConnectionPtr> all;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        if (impl_->stopping) return 0;
        for (auto& [id, c] : impl_->clients)
            all.push_back(c);
    }
    int reached = 0;
    // Counts the clients whose send was accepted, which includes data that is still queued.
    for (const ConnectionPtr& c : all)
        if (impl_->send(c, data, static_cast<size_t>(count), true)) ++reached;
    return reached;
}

void TcpServer::ResumeReceive(ClientId client) {
    asio::post(impl_->io, [this, client] {
        ConnectionPtr c = impl_->find(client);
        // Checked on the server's thread, since the client may have gone between the call and this
        // task.
        if (!c || c->closed || !c->paused) return;
        c->paused = false;
        impl_->readIfAllowed(c);
    });
}

void TcpServer::Disconnect(ClientId client) {
    // An unknown id gives null, which close() ignores. Output still queued is dropped, unlike with
    // CloseWhenSent.
    asio::post(impl_->io, [this, client] { impl_->close(impl_->find(client)); });
}

void TcpServer::CloseWhenSent(ClientId client) {
    asio::post(impl_->io, [this, client] {
        ConnectionPtr c = impl_->find(client);
        if (!c || c->closed) return;
        bool idle;
        {
            std::lock_guard<std::mutex> lock(c->lock);
            c->closeWhenSent = true;
            // With no write under way the queue is empty and the connection can close now;
            // otherwise writeNext closes it once the queue has run out.
            idle = !c->writing;
        }
        if (idle) impl_->close(c);
    });
}

int TcpServer::Evictions() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->evictions;
}

int TcpServer::ClientCount() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return static_cast<int>(impl_->clients.size());
}

} // namespace platform
