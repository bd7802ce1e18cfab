// ICDSI_SerialDevice: the serial device of one TCP connection point; every
// connected client is a session with its own bounded line assembly. Replies
// go to the session named by the protocol (WriteTo); plain writes go to
// every client.
#pragma once

#include "io/serial/SerialDevice.h"
#include "platform/Clock.h"
#include "platform/TcpServer.h"
#include "platform/WaitCondition.h"
#include "remote/ClientTaggedDevice.h"
#include "remote/LineAssembler.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace remote {

namespace ports {

class ICDSI_SerialDevice : public io::SerialDevice,
                           public ClientTaggedDevice,
                           private platform::TcpServer::Handler {
public:
    static constexpr uint16_t kClassId = 0x0EF5;
    // Read mode flags (built with line mode and a terminating zero).
    static constexpr uint8_t kLineMode = 0x01;
    static constexpr uint8_t kZeroTerminate = 0x02;
    // Longer lines are dropped whole: a truncated command is never run.
    static constexpr int kMaxLine = 1024;
    // Complete lines a client may have waiting; past this its socket is not
    // read until the port's task catches up.
    static constexpr int kMaxPendingLines = 64;
    // Lines a client with lines waiting is served in a row before the next
    // client's turn (its buffers stay at hand meanwhile).
    static constexpr int kLinesPerTurn = 16;

    // Makes the device's server for its handler (tests give an in-memory
    // one); by default the host's.
    using ServerFactory =
        std::function<std::unique_ptr<platform::TcpServer>(platform::TcpServer::Handler&)>;

    explicit ICDSI_SerialDevice(const char* name = "SocketSerialDevice", uint16_t id = 0,
                                ServerFactory factory = {});
    ~ICDSI_SerialDevice() override;

    // Binds the listener (see platform::TcpServer::Listen).
    bool Listen(const std::string& address, int port, std::string* error);
    // Accepts clients from now on; false without a listener. The
    // server's events are handled by the reading task, in Read.
    bool Serve();
    bool IsListening() const { return listening_; }
    int LocalPort() const;
    std::string LocalAddress() const;
    const std::string& PortText() const { return portText_; }

    // Waits for a line from any client (time-out in ms, 0 or less without
    // limit), taking the clients in turn; while no line waits, handles the
    // server's events (new clients, their bytes, queued output) itself, and stores it with its CR
    // (and a zero with kZeroTerminate; it always fits in `count`). A line longer than the buffer is
    // cut. 0 on time-out and once closed.
    int Read(char* buffer, int count, int timeoutMs) override;
    // To every client (unsolicited messages), but one that has left a
    // large amount of output unread. Returns `count` when at least one
    // client was reached, else 0.
    int Write(const char* buffer, int count) override;
    // To one client: `count`, or 0 when that client has gone. Never dropped
    // for a slow reader: that client's input waits instead.
    int WriteTo(uint32_t client, const char* buffer, int count) override;
    // Stops the listener, drops every client and ends blocked and later
    // reads.
    void Close() override;

    uint32_t LastReadClient() const override;
    bool IsClientConnected(uint32_t client) const override;
    // Holds back that client alone for `ms` instrument milliseconds: its
    // replies are kept and its lines wait until then; the other clients
    // are served meanwhile.
    void HoldClient(uint32_t client, uint32_t ms) override;
    int ClientCount() const;
    // Lines dropped for their length.
    int DroppedLines() const { return dropped_.load(); }

private:
    // A session's complete lines, each ended by a CR, in one buffer that
    // keeps its room; taken bytes are wiped.
    struct PendingLines {
        std::string text;
        size_t start = 0;
        int count = 0;
        bool Empty() const { return count == 0; }
        void Push(const std::string& line);
        // Stores the first line (without its CR) in at most `room` bytes;
        // returns how many.
        int Pop(char* out, int room);
        void Wipe();
    };
    // Client ids in the order they are served; each at most once.
    class ServeOrder {
    public:
        bool Empty() const { return size_ == 0; }
        uint32_t Front() const { return ids_[head_]; }
        void PopFront();
        void PushBack(uint32_t id);

    private:
        std::vector<uint32_t> ids_ = std::vector<uint32_t>(16);
        size_t head_ = 0;
        size_t size_ = 0;
    };
    struct Session {
        LineAssembler assembler{kMaxLine};
        PendingLines lines;
        bool inOrder = false; // in the serve order
        int turnLines = 0;    // lines served in its current turn
        bool paused = false;
        bool inputEnded = false; // it shut its sending side
        bool held = false;
        platform::InstrumentTime heldUntil = 0;
        std::string deferred; // replies written while held
        // Replies kept back while more of its lines wait, sent together
        // when none is left, past kCorkBytes, or before the task waits.
        std::string cork;
    };
    static constexpr size_t kMaxDeferredBytes = 65536;
    static constexpr size_t kCorkBytes = 4096;

    void ClientConnected(platform::TcpServer::ClientId client) override;
    bool DataReceived(platform::TcpServer::ClientId client, const char* data, int count) override;
    void InputEnded(platform::TcpServer::ClientId client) override;
    void ClientDisconnected(platform::TcpServer::ClientId client) override;
    // Whether a session has had all its lines answered after its input
    // ended, so that its connection may close.
    bool FinishedLocked(uint32_t client);
    // The session of a client (null when gone); the one being served is at
    // hand without a search.
    Session* FindLocked(uint32_t client);
    void CloseFinished(uint32_t client);

    void Feed(uint32_t client, Session& session, const char* data, int count);
    // The client to serve next (0: none), dropping from the order those
    // that have nothing to serve now.
    uint32_t NextClientWithLine(Session** session = nullptr);
    void EnqueueLocked(uint32_t client, Session& session);
    bool WaitLine(std::unique_lock<std::mutex>& lock, platform::InstrumentTime deadline);
    // Sends what held sessions kept once their time is up; returns the
    // earliest time a session is still held until (kNever when none is).
    platform::InstrumentTime ReleaseHolds();
    int Store(Session& session, char* buffer, int count);
    void FlushLocked(uint32_t client, Session& session);
    void FlushAllLocked();

    ServerFactory factory_;
    std::unique_ptr<platform::TcpServer> server_;
    std::string portText_;
    bool listening_ = false;
    uint8_t mode_ = kLineMode | kZeroTerminate;

    mutable std::mutex mutex_;
    platform::WaitCondition lineArrived_;
    std::map<uint32_t, Session> sessions_;
    ServeOrder order_;
    int pendingLines_ = 0;
    int heldCount_ = 0; // sessions held back
    uint32_t lastClient_ = 0;
    Session* current_ = nullptr; // lastClient_'s session while it is connected
    bool handling_ = false;      // the port's task is answering lastClient_'s line
    bool closed_ = false;
    std::atomic<int> dropped_{0};
};

} // namespace ports

} // namespace remote
