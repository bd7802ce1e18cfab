// TcpServer: a listening TCP port with several connected clients. It has no
// thread of its own: the thread that owns the port (its task) handles the
// server's events itself in HandleEvents, so that a command's bytes and its
// reply never change threads. Any thread may send; what the socket takes at
// once goes out from the sender's thread, only the rest is queued, and
// senders and the closing of a connection take that connection's own lock.
//
// Output is never dropped for a slow reader: once a client's unsent output
// passes a high-water mark, its input is no longer read until the output
// drains, so TCP's own back-pressure reaches the host. A client that sends
// and never reads thus holds only its own bounded buffers.
//
// MakeHostTcpServer gives the host implementation; tests use an in-memory
// one (tests/support/FakeTcpServer.h).
#pragma once

#include "platform/Clock.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class TcpServer {
public:
    using ClientId = uint32_t; // never 0, never reused by one server

    // Called on the thread in HandleEvents (and, for the last calls, in
    // Stop), one call at a time.
    class Handler {
    public:
        virtual ~Handler() = default;
        virtual void ClientConnected(ClientId client) = 0;
        // False stops reading this client until ResumeReceive (so that a
        // client that sends faster than it is served is held back by TCP).
        virtual bool DataReceived(ClientId client, const char* data, int count) = 0;
        // The client shut its sending side: no more bytes will come, but it
        // still reads what it is sent (CloseWhenSent ends the connection).
        virtual void InputEnded(ClientId client) = 0;
        // The last call for this client.
        virtual void ClientDisconnected(ClientId client) = 0;
    };

    static constexpr int kDefaultMaxClients = 64;
    // Idle connections are probed after this long, then every interval,
    // and dropped after that many unanswered probes.
    static constexpr int kKeepAliveIdleS = 60;
    static constexpr int kKeepAliveIntervalS = 10;
    static constexpr int kKeepAliveProbes = 6;
    // Past this much unsent output a client's input is not read; below the
    // low-water mark reading resumes.
    static constexpr size_t kHighWaterBytes = 64u << 10;
    static constexpr size_t kLowWaterBytes = 16u << 10;
    // Past this much unsent output, writes to every client (SendAll) skip
    // that client; its replies (Send) are still queued.
    static constexpr size_t kMaxBroadcastQueuedBytes = 1u << 20;
    // The kernel's receive buffer of each connection (the host doubles it).
    static constexpr size_t kReceiveBufferBytes = 64u << 10;

    virtual ~TcpServer() = default;

    // Binds and listens on `address` (dotted or IPv6 text) and `port` (0:
    // any free port). False with the reason in `error` ("Address already in
    // use", "Permission denied", ...).
    virtual bool Listen(const std::string& address, int port, std::string* error) = 0;
    // The bound port and address (0 and empty before Listen).
    virtual int LocalPort() const = 0;
    virtual std::string LocalAddress() const = 0;
    // Accepts clients from now on (in HandleEvents). False without Listen.
    // When all client places are taken, a new client takes the place of
    // the one that has been idle (nothing received or sent) the longest.
    virtual bool Start() = 0;
    // Waits for the server's events (a new client, received bytes, room
    // for queued output, a request to close) until at least one was
    // handled, the instrument clock reaches `deadline` (kNoDeadline: no
    // limit) or Wake is called, handling them with calls to the handler on
    // the calling thread. One thread at a time. False once stopped.
    virtual bool HandleEvents(InstrumentTime deadline) = 0;
    // From any thread: HandleEvents returns soon.
    virtual void Wake() = 0;
    // Closes the listener and every connection, after a HandleEvents under
    // way has returned; no handler call runs once it returns. Safe to call
    // more than once.
    virtual void Stop() = 0;

    // Sends bytes to one client (TCP_NODELAY, no SIGPIPE): what the socket
    // refuses is queued and goes out, all queued output in one write, when
    // there is room. False when the client is gone.
    virtual bool Send(ClientId client, const char* data, int count) = 0;
    // Sends bytes to every client that is reading its output; returns how
    // many it reached.
    virtual int SendAll(const char* data, int count) = 0;
    virtual void ResumeReceive(ClientId client) = 0;
    virtual void Disconnect(ClientId client) = 0;
    // Closes the connection once everything queued for it has been sent.
    virtual void CloseWhenSent(ClientId client) = 0;
    // Clients closed to make room for a new one, so far.
    virtual int Evictions() const = 0;
    virtual int ClientCount() const = 0;
};

// The host's TCP server (Asio sockets waited on by the calling thread);
// null when the host refuses it its descriptors.
std::unique_ptr<TcpServer> MakeHostTcpServer(TcpServer::Handler& handler,
                                             int maxClients = TcpServer::kDefaultMaxClients);

} // namespace platform
