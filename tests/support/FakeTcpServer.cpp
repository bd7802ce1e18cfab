/*
 * Keeps each client as a record of flags and byte strings that the test and the device change
 * under one mutex. Those calls mostly just mark state and signal the condition; HandleEvents turns
 * the marks into handler calls on the thread that runs it. Output takes a shorter path, going
 * straight to the client's sent text if it reads, or else into its queue.
 */
#include "tests/support/FakeTcpServer.h"

#include <vector>

namespace test {

namespace {

// One call to make to the handler, collected under the lock and made after.
struct Event {
    enum Kind { Connected, Data, Ended, Disconnected } kind;
    platform::TcpServer::ClientId client;
    // Filled for Data events and empty for the others.
    std::string data;
};

} // namespace

// Ids count up from 1 and are not reused. The client can be given input at once, but the handler
// hears of it in the next HandleEvents after Start.
platform::TcpServer::ClientId FakeTcpServer::Connect() {
    std::lock_guard<std::mutex> lock(mutex_);
    const ClientId id = ++nextId_;
    clients_[id];
    changed_.NotifyAll();
    return id;
}

void FakeTcpServer::Receive(ClientId client, const std::string& bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = clients_.find(client);
    // Bytes handed over after EndInput are dropped, as nothing can follow the end of a stream.
    if (it == clients_.end() || it->second.inputEnded) return;
    it->second.input += bytes;
    changed_.NotifyAll();
}

void FakeTcpServer::EndInput(ClientId client) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = clients_.find(client);
    if (it == clients_.end()) return;
    it->second.inputEnded = true;
    changed_.NotifyAll();
}

void FakeTcpServer::Leave(ClientId client) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = clients_.find(client);
    if (it == clients_.end()) return;
    // Just a mark: the record stays, and IsConnected stays true, until HandleEvents removes it and
    // reports the disconnection.
    it->second.closeRequested = true;
    changed_.NotifyAll();
}

void FakeTcpServer::SetReading(ClientId client, bool reading) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = clients_.find(client);
    if (it == clients_.end()) return;
    it->second.reading = reading;
    // Queued output moves at once when reading resumes, which may also lift the throttle; hence
    // the signal that follows, since held input may now be deliverable.
    MoveOutputLocked(it->second);
    changed_.NotifyAll();
}

std::string FakeTcpServer::TakeSent(ClientId client) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = clients_.find(client);
    if (it == clients_.end()) return {};
    std::string sent;
    sent.swap(it->second.sent);
    return sent;
}

size_t FakeTcpServer::UnreadInput(ClientId client) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = clients_.find(client);
    return it == clients_.end() ? 0 : it->second.input.size();
}

size_t FakeTcpServer::QueuedOutput(ClientId client) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = clients_.find(client);
    return it == clients_.end() ? 0 : it->second.queued.size();
}

bool FakeTcpServer::IsConnected(ClientId client) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = clients_.find(client);
    return it != clients_.end() && it->second.connected;
}

bool FakeTcpServer::Listen(const std::string& address, int port, std::string* error) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (port < 0 || port > 65535) {
        if (error) *error = "invalid port " + std::to_string(port);
        return false;
    }
    listening_ = true;
    address_ = address;
    port_ = port == 0 ? 40000 : port;
    return true;
}

bool FakeTcpServer::Start() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!listening_ || stopped_) return false;
    started_ = true;
    changed_.NotifyAll();
    return true;
}

// A client that reads takes all that is queued for it; one that does not
// holds it, and past the high-water mark its input waits.
void FakeTcpServer::MoveOutputLocked(Client& c) {
    if (c.reading) {
        c.sent += c.queued;
        c.queued.clear();
    }
    // Two marks give hysteresis: between them the flag keeps its value, so input held back at the
    // high mark resumes once the queue is down to the low one.
    if (c.queued.size() > kHighWaterBytes) c.throttled = true;
    if (c.queued.size() <= kLowWaterBytes) c.throttled = false;
}

// Must agree with what HandleEvents acts on. A condition that is true here but not cleared there
// would make it return at once, again and again.
bool FakeTcpServer::HasWorkLocked() const {
    if (stopped_ || woken_) return true;
    if (!started_) return false;
    for (const auto& [id, c] : clients_) {
        if (!c.announced || c.closeRequested) return true;
        if (c.closeWhenSent && c.queued.empty()) return true;
        if (MayTakeInput(c) && (!c.input.empty() || (c.inputEnded && !c.endReported))) return true;
    }
    return false;
}

// Works in two steps: collect events and update the records under the lock, then call the handler
// without it. Returns false once stopped, and true otherwise, even when the deadline passed with
// nothing to do.
bool FakeTcpServer::HandleEvents(platform::InstrumentTime deadline) {
    std::vector<Event> events;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        auto ready = [&] { return HasWorkLocked(); };
        if (deadline == platform::kNoDeadline)
            changed_.Wait(lock, ready);
        else
            changed_.WaitUntil(lock, deadline, ready);
        // One Wake ends one wait, and several before the next pass count as one.
        woken_ = false;
        if (stopped_) return false;
        for (auto it = clients_.begin(); it != clients_.end();) {
            Client& c = it->second;
            const ClientId id = it->first;
            if (!c.announced) {
                c.announced = true;
                events.push_back({Event::Connected, id, {}});
            }
            // Checked after the announcement, so a client that came and left between passes is
            // still reported as connected and then disconnected. Its unread input is dropped.
            if (c.closeRequested || (c.closeWhenSent && c.queued.empty())) {
                events.push_back({Event::Disconnected, id, {}});
                it = clients_.erase(it);
                continue;
            }
            if (MayTakeInput(c) && !c.input.empty()) {
                events.push_back({Event::Data, id, std::move(c.input)});
                // A moved-from string has no specified content, and the end check below needs it
                // empty.
                c.input.clear();
            }
            // The end is reported once, after the last data; both can fall in the same pass, in
            // that order.
            if (MayTakeInput(c) && c.inputEnded && !c.endReported && c.input.empty()) {
                c.endReported = true;
                events.push_back({Event::Ended, id, {}});
            }
            ++it;
        }
    }
    // The mutex is free here because the handler may call back into Send, Disconnect and the like,
    // which lock it.
    for (const Event& e : events) {
        switch (e.kind) {
        case Event::Connected:
            handler_.ClientConnected(e.client);
            break;
        case Event::Data:
            if (!handler_.DataReceived(e.client, e.data.data(), static_cast<int>(e.data.size()))) {
                std::lock_guard<std::mutex> lock(mutex_);
                // Looked up again, since Stop may have emptied the map in the meantime. A false
                // result holds back later input until ResumeReceive; the bytes just delivered
                // count as taken.
                const auto it = clients_.find(e.client);
                if (it != clients_.end()) it->second.paused = true;
            }
            break;
        case Event::Ended:
            handler_.InputEnded(e.client);
            break;
        case Event::Disconnected:
            handler_.ClientDisconnected(e.client);
            break;
        }
    }
    return true;
}

void FakeTcpServer::Wake() {
    std::lock_guard<std::mutex> lock(mutex_);
    woken_ = true;
    changed_.NotifyAll();
}

void FakeTcpServer::Stop() {
    std::vector<ClientId> gone;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopped_) return;
        stopped_ = true;
        // Clients the handler never heard of are left out, so each disconnection it sees has a
        // matching connection.
        for (auto& [id, c] : clients_)
            if (c.announced) gone.push_back(id);
        clients_.clear();
        changed_.NotifyAll();
    }
    // Called after the lock is released, for the same reason as in HandleEvents, and on the thread
    // that called Stop.
    for (ClientId id : gone)
        handler_.ClientDisconnected(id);
}

bool FakeTcpServer::SendLocked(Client& c, const char* data, int count) {
    if (!c.connected || c.closeRequested) return false;
    c.queued.append(data, static_cast<size_t>(count));
    MoveOutputLocked(c);
    return true;
}

bool FakeTcpServer::Send(ClientId client, const char* data, int count) {
    // Sending nothing succeeds, even for an unknown client.
    if (!data || count <= 0) return true;
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = clients_.find(client);
    return it != clients_.end() && !stopped_ && SendLocked(it->second, data, count);
}

int FakeTcpServer::SendAll(const char* data, int count) {
    if (!data || count <= 0) return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    int reached = 0;
    // A client with too long a backlog is skipped, so one that does not read cannot grow its queue
    // through broadcasts without end. The size is tested before appending, so one broadcast may
    // still carry it past the limit.
    for (auto& [id, c] : clients_)
        if (c.announced && c.queued.size() <= kMaxBroadcastQueuedBytes &&
            SendLocked(c, data, count))
            ++reached;
    return reached;
}

void FakeTcpServer::ResumeReceive(ClientId client) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = clients_.find(client);
    if (it == clients_.end()) return;
    it->second.paused = false;
    changed_.NotifyAll();
}

void FakeTcpServer::Disconnect(ClientId client) {
    Leave(client);
}

void FakeTcpServer::CloseWhenSent(ClientId client) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = clients_.find(client);
    if (it == clients_.end()) return;
    // With an empty queue the next pass closes the connection; otherwise it waits until the client
    // reads. Further sends are still accepted until then.
    it->second.closeWhenSent = true;
    changed_.NotifyAll();
}

int FakeTcpServer::ClientCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Includes clients not yet announced and those marked to leave but not yet removed.
    return static_cast<int>(clients_.size());
}

} // namespace test
