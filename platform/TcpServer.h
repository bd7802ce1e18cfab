// TcpServer: a listening TCP port served on a thread of its own, which hands
// each connected client's bytes to a handler and queues writes per client.
//
// Output is never dropped for a slow reader: once a client's unsent output
// passes a high-water mark, its input is no longer read until the output
// drains, so TCP's own back-pressure reaches the host. A client that sends
// and never reads thus holds only its own bounded buffers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class TcpServer {
public:
    using ClientId = uint32_t; // never 0, never reused by one server

    // Called on the server's thread, one call at a time.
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

    explicit TcpServer(Handler& handler, int maxClients = kDefaultMaxClients);
    ~TcpServer(); // Stop
    TcpServer(const TcpServer&) = delete;
    TcpServer& operator=(const TcpServer&) = delete;

    // Binds and listens on `address` (dotted or IPv6 text) and `port` (0:
    // any free port). False with the reason in `error` ("Address already in
    // use", "Permission denied", ...).
    bool Listen(const std::string& address, int port, std::string* error);
    // The bound port and address (0 and empty before Listen).
    int LocalPort() const;
    std::string LocalAddress() const;
    // Starts accepting on the server's thread. False without Listen. When
    // all client places are taken, a new client takes the place of the one
    // that has been idle (nothing received or sent) the longest.
    // The thread carries `threadName`.
    bool Start(const std::string& threadName = "tcp");
    // Closes the listener and every connection and joins the thread; no
    // handler call runs once it returns. Safe to call more than once.
    void Stop();

    // Queues bytes for one client (TCP_NODELAY, no SIGPIPE); everything
    // queued goes out in one gathered write. False when the client is gone.
    bool Send(ClientId client, const char* data, int count);
    // Queues bytes for every client that is reading its output; returns how
    // many it reached.
    int SendAll(const char* data, int count);
    void ResumeReceive(ClientId client);
    void Disconnect(ClientId client);
    // Closes the connection once everything queued for it has been sent.
    void CloseWhenSent(ClientId client);
    // Clients closed to make room for a new one, so far.
    int Evictions() const;
    int ClientCount() const;

    struct Impl; // the host handles, defined in the source

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace platform
