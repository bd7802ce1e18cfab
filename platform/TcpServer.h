// TcpServer: a listening TCP port served on a thread of its own, which hands
// each connected client's bytes to a handler and queues writes per client.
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
        // The last call for this client.
        virtual void ClientDisconnected(ClientId client) = 0;
    };

    static constexpr int kDefaultMaxClients = 64;
    // A client whose unsent output grows past this is disconnected.
    static constexpr size_t kMaxQueuedBytes = 1u << 20;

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
    // Starts accepting on the server's thread. False without Listen.
    bool Start();
    // Closes the listener and every connection and joins the thread; no
    // handler call runs once it returns. Safe to call more than once.
    void Stop();

    // Queues bytes for one client (TCP_NODELAY, no SIGPIPE). False when the
    // client is gone or was disconnected for holding too much output.
    bool Send(ClientId client, const char* data, int count);
    // Queues bytes for every client; returns how many it reached.
    int SendAll(const char* data, int count);
    void ResumeReceive(ClientId client);
    void Disconnect(ClientId client);
    int ClientCount() const;

    struct Impl; // the host handles, defined in the source

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace platform
