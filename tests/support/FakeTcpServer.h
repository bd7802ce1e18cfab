// FakeTcpServer: an in-memory TCP server for unit tests of the socket
// device. The test plays the clients (connects them, hands over their
// bytes, reads what they were sent, stops a client reading); the device's
// reading thread serves them in HandleEvents as it would the host's server,
// and waits there in instrument time, so the manual clock drives it.
#pragma once

#include "platform/TcpServer.h"
#include "platform/WaitCondition.h"

#include <map>
#include <mutex>
#include <string>

namespace test {

class FakeTcpServer : public platform::TcpServer {
public:
    explicit FakeTcpServer(Handler& handler) : handler_(handler) {}

    // ---- the test's side (any thread)
    ClientId Connect();
    void Receive(ClientId client, const std::string& bytes);
    void EndInput(ClientId client); // the client shuts its sending side
    void Leave(ClientId client);    // the client closes its connection
    // Whether the client takes its output; while it does not, output queues
    // (and, past the high-water mark, its input is held back).
    void SetReading(ClientId client, bool reading);
    // What the client was sent, taken out.
    std::string TakeSent(ClientId client);
    // Bytes handed over but not yet taken by the server.
    size_t UnreadInput(ClientId client) const;
    size_t QueuedOutput(ClientId client) const;
    bool IsConnected(ClientId client) const;

    // ---- the server
    bool Listen(const std::string& address, int port, std::string* error) override;
    int LocalPort() const override { return port_; }
    std::string LocalAddress() const override { return address_; }
    bool Start() override;
    bool HandleEvents(platform::InstrumentTime deadline) override;
    void Wake() override;
    void Stop() override;
    bool Send(ClientId client, const char* data, int count) override;
    int SendAll(const char* data, int count) override;
    void ResumeReceive(ClientId client) override;
    void Disconnect(ClientId client) override;
    void CloseWhenSent(ClientId client) override;
    int Evictions() const override { return 0; }
    int ClientCount() const override;

private:
    struct Client {
        bool announced = false; // ClientConnected was called
        bool connected = true;
        std::string input;
        bool inputEnded = false;  // by the client
        bool endReported = false; // InputEnded was called
        bool paused = false;      // by the handler
        bool throttled = false;   // too much output unsent
        bool reading = true;      // by the test
        bool closeWhenSent = false;
        bool closeRequested = false;
        std::string sent;
        std::string queued;
    };
    bool HasWorkLocked() const;
    bool MayTakeInput(const Client& c) const {
        return c.announced && c.connected && !c.paused && !c.throttled;
    }
    void MoveOutputLocked(Client& c);
    bool SendLocked(Client& c, const char* data, int count);

    Handler& handler_;
    mutable std::mutex mutex_;
    platform::WaitCondition changed_;
    std::map<ClientId, Client> clients_;
    ClientId nextId_ = 0;
    bool listening_ = false;
    bool started_ = false;
    bool stopped_ = false;
    bool woken_ = false;
    int port_ = 0;
    std::string address_;
};

} // namespace test
