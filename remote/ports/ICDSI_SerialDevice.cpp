#include "remote/ports/ICDSI_SerialDevice.h"

#include "platform/Clock.h"

#include <algorithm>
#include <utility>

namespace remote {

namespace ports {

namespace {

constexpr platform::InstrumentTime kNever = platform::kNoDeadline;

void Wipe(std::string& text) {
    std::fill(text.begin(), text.end(), '\0');
    text.clear();
}

} // namespace

ICDSI_SerialDevice::ICDSI_SerialDevice(const char* name, uint16_t id, ServerFactory factory)
    : io::SerialDevice(name, id), factory_(std::move(factory)) {
    SetClassId(kClassId);
}

ICDSI_SerialDevice::~ICDSI_SerialDevice() {
    Close();
    server_.reset();
}

bool ICDSI_SerialDevice::Listen(const std::string& address, int port, std::string* error) {
    platform::TcpServer::Handler& handler = *this;
    server_ = factory_ ? factory_(handler) : platform::MakeHostTcpServer(handler);
    listening_ = server_ && server_->Listen(address, port, error);
    if (!listening_) {
        server_.reset();
        return false;
    }
    portText_ = std::to_string(server_->LocalPort());
    return true;
}

bool ICDSI_SerialDevice::Serve() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closed_) return false;
    }
    return server_ && server_->Start();
}

int ICDSI_SerialDevice::LocalPort() const {
    return server_ ? server_->LocalPort() : 0;
}

std::string ICDSI_SerialDevice::LocalAddress() const {
    return server_ ? server_->LocalAddress() : std::string();
}

// ---- pending lines and the serve order

void ICDSI_SerialDevice::PendingLines::Push(const std::string& line) {
    text.append(line);
    text.push_back('\r');
    ++count;
}

int ICDSI_SerialDevice::PendingLines::Pop(char* out, int room) {
    if (count == 0) return 0;
    const size_t end = text.find('\r', start);
    const size_t length = end - start;
    const int n = std::min(room, static_cast<int>(length));
    std::copy_n(text.data() + start, n, out);
    std::fill(text.begin() + static_cast<std::ptrdiff_t>(start),
              text.begin() + static_cast<std::ptrdiff_t>(end + 1), '\0');
    start = end + 1;
    if (--count == 0) {
        text.clear(); // keeps its room
        start = 0;
    } else if (start >= 4096 && start * 2 >= text.size()) {
        text.erase(0, start);
        start = 0;
    }
    return n;
}

void ICDSI_SerialDevice::PendingLines::Wipe() {
    ::remote::ports::Wipe(text);
    start = 0;
    count = 0;
}

void ICDSI_SerialDevice::ServeOrder::PopFront() {
    head_ = (head_ + 1) % ids_.size();
    --size_;
}

void ICDSI_SerialDevice::ServeOrder::PushBack(uint32_t id) {
    if (size_ == ids_.size()) {
        std::vector<uint32_t> larger(ids_.size() * 2);
        for (size_t i = 0; i < size_; ++i)
            larger[i] = ids_[(head_ + i) % ids_.size()];
        ids_.swap(larger);
        head_ = 0;
    }
    ids_[(head_ + size_) % ids_.size()] = id;
    ++size_;
}

void ICDSI_SerialDevice::EnqueueLocked(uint32_t client, Session& session) {
    if (session.inOrder || session.held || session.lines.Empty()) return;
    session.inOrder = true;
    order_.PushBack(client);
}

// ---- the server's side

void ICDSI_SerialDevice::ClientConnected(platform::TcpServer::ClientId client) {
    std::lock_guard<std::mutex> lock(mutex_);
    sessions_.try_emplace(client);
}

bool ICDSI_SerialDevice::DataReceived(platform::TcpServer::ClientId client, const char* data,
                                      int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = sessions_.find(client);
    if (it == sessions_.end() || closed_) return false;
    Session& session = it->second;
    Feed(client, session, data, count); // on the reading task's own thread: nobody to wake
    session.paused = session.lines.count >= kMaxPendingLines;
    return !session.paused;
}

// Bytes beyond the pending-line bound are still assembled, so that a block
// that completes many lines at once loses none; the bound holds the client
// back at its next block.
void ICDSI_SerialDevice::Feed(uint32_t client, Session& session, const char* data, int count) {
    for (int i = 0; i < count; ++i) {
        if (!session.assembler.Feed(data[i])) continue;
        const std::string& line = session.assembler.Line();
        if (session.assembler.WasCut()) {
            dropped_.fetch_add(1);
        } else if (!line.empty()) {
            session.lines.Push(line);
            ++pendingLines_;
        }
        session.assembler.Wipe();
    }
    EnqueueLocked(client, session);
}

// End of input means "no more commands": the lines already received are
// answered and sent, then the connection closes. An unterminated last line
// counts as a line.
void ICDSI_SerialDevice::InputEnded(platform::TcpServer::ClientId client) {
    bool finished = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = sessions_.find(client);
        if (it == sessions_.end() || closed_) return;
        Session& session = it->second;
        session.inputEnded = true;
        Feed(client, session, "\r", 1);
        finished = FinishedLocked(client);
    }
    if (finished) CloseFinished(client);
}

ICDSI_SerialDevice::Session* ICDSI_SerialDevice::FindLocked(uint32_t client) {
    if (client != 0 && client == lastClient_ && current_) return current_;
    const auto it = sessions_.find(client);
    return it == sessions_.end() ? nullptr : &it->second;
}

bool ICDSI_SerialDevice::FinishedLocked(uint32_t client) {
    const Session* s = FindLocked(client);
    if (!s || !s->inputEnded || !s->lines.Empty() || s->held) return false;
    return !(handling_ && lastClient_ == client);
}

void ICDSI_SerialDevice::CloseFinished(uint32_t client) {
    if (server_) server_->CloseWhenSent(client);
}

// A client that leaves takes its unfinished line and its unread lines along.
void ICDSI_SerialDevice::ClientDisconnected(platform::TcpServer::ClientId client) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = sessions_.find(client);
    if (it == sessions_.end()) return;
    if (client == lastClient_) current_ = nullptr;
    if (it->second.held) --heldCount_;
    pendingLines_ -= it->second.lines.count;
    it->second.lines.Wipe();
    Wipe(it->second.deferred);
    Wipe(it->second.cork);
    it->second.assembler.Reset();
    sessions_.erase(it);
}

// ---- the port task's side

// Waits for a line of a client that is not held back, handling the
// server's events meanwhile, and waking for the end of each hold so that
// the held client's kept reply goes out on time.
bool ICDSI_SerialDevice::WaitLine(std::unique_lock<std::mutex>& lock,
                                  platform::InstrumentTime deadline) {
    for (;;) {
        const platform::InstrumentTime holdEnd = ReleaseHolds();
        if (closed_) return false;
        if (pendingLines_ > 0 && NextClientWithLine() != 0) return true;
        if (deadline != kNever && platform::InstrumentNow() >= deadline) return false;
        FlushAllLocked(); // nothing kept back while the task waits
        const platform::InstrumentTime wake = std::min(deadline, holdEnd);
        bool running = false;
        if (server_) {
            lock.unlock();
            running = server_->HandleEvents(wake);
            lock.lock();
        }
        if (running || closed_) continue;
        // No server to serve: only the close or the deadline ends the wait.
        if (wake == kNever)
            lineArrived_.Wait(lock, [&] { return closed_; });
        else
            lineArrived_.WaitUntil(lock, wake, [&] { return closed_; });
    }
}

platform::InstrumentTime ICDSI_SerialDevice::ReleaseHolds() {
    platform::InstrumentTime earliest = kNever;
    if (heldCount_ == 0) return earliest;
    const platform::InstrumentTime now = platform::InstrumentNow();
    for (auto& [client, session] : sessions_) {
        if (!session.held) continue;
        if (now < session.heldUntil) {
            earliest = std::min(earliest, session.heldUntil);
            continue;
        }
        session.held = false;
        --heldCount_;
        EnqueueLocked(client, session);
        if (!session.deferred.empty() && server_)
            server_->Send(client, session.deferred.data(),
                          static_cast<int>(session.deferred.size()));
        Wipe(session.deferred);
        if (FinishedLocked(client)) CloseFinished(client);
    }
    return earliest;
}

// The clients take turns of up to kLinesPerTurn lines; a held client
// leaves the order until its hold ends.
uint32_t ICDSI_SerialDevice::NextClientWithLine(Session** session) {
    while (!order_.Empty()) {
        const uint32_t client = order_.Front();
        Session* s = FindLocked(client);
        if (s && !s->held && !s->lines.Empty()) {
            if (session) *session = s;
            return client;
        }
        order_.PopFront();
        if (s) {
            s->inOrder = false;
            s->turnLines = 0;
        }
    }
    return 0;
}

int ICDSI_SerialDevice::Store(Session& session, char* buffer, int count) {
    const bool zero = (mode_ & kZeroTerminate) != 0;
    const int room = count - 1 - (zero ? 1 : 0); // the CR always fits
    if (room < 0) {
        session.lines.Pop(buffer, 0); // no room even for the CR: the line is lost
        return 0;
    }
    const int n = session.lines.Pop(buffer, room);
    buffer[n] = '\r';
    if (zero) buffer[n + 1] = '\0';
    return n + 1;
}

int ICDSI_SerialDevice::Read(char* buffer, int count, int timeoutMs) {
    if (!buffer || count <= 0) return 0;
    const platform::InstrumentTime deadline =
        timeoutMs > 0 ? platform::InstrumentAfterMs(static_cast<uint64_t>(timeoutMs)) : kNever;
    uint32_t client = 0;
    bool resume = false;
    int stored = 0;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // The previous line has been answered.
        handling_ = false;
        if (Session* last = FindLocked(lastClient_); last && last->lines.Empty())
            FlushLocked(lastClient_, *last);
        if (FinishedLocked(lastClient_)) {
            lock.unlock();
            CloseFinished(lastClient_);
            lock.lock();
        }
        if (!WaitLine(lock, deadline)) return 0;
        Session* next = nullptr;
        client = NextClientWithLine(&next);
        Session& session = *next;
        stored = Store(session, buffer, count);
        --pendingLines_;
        if (++session.turnLines >= kLinesPerTurn || session.lines.Empty()) {
            order_.PopFront();
            session.inOrder = false;
            session.turnLines = 0;
            EnqueueLocked(client, session);
        }
        lastClient_ = client;
        current_ = &session;
        handling_ = true;
        resume = session.paused && session.lines.count <= kMaxPendingLines / 2;
        if (resume) session.paused = false;
    }
    if (resume && server_) server_->ResumeReceive(client);
    return stored;
}

// Replies kept back go first, so that an unsolicited line never overtakes
// a reply to an earlier command.
int ICDSI_SerialDevice::Write(const char* buffer, int count) {
    if (!buffer || count <= 0 || !server_) return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    FlushAllLocked();
    return server_->SendAll(buffer, count) > 0 ? count : 0;
}

void ICDSI_SerialDevice::FlushLocked(uint32_t client, Session& session) {
    if (session.cork.empty()) return;
    if (server_) server_->Send(client, session.cork.data(), static_cast<int>(session.cork.size()));
    session.cork.clear(); // keeps its room for the next replies
}

void ICDSI_SerialDevice::FlushAllLocked() {
    for (auto& [client, session] : sessions_)
        FlushLocked(client, session);
}

int ICDSI_SerialDevice::WriteTo(uint32_t client, const char* buffer, int count) {
    if (!buffer || count <= 0 || !server_) return 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Session* found = FindLocked(client);
        if (!found) return 0;
        Session& session = *found;
        if (session.held) {
            if (session.deferred.size() + static_cast<size_t>(count) > kMaxDeferredBytes) return 0;
            session.deferred.append(buffer, static_cast<size_t>(count));
            return count;
        }
        // A client that pipelines gets its replies in blocks.
        const size_t n = static_cast<size_t>(count);
        if (!session.lines.Empty() && session.cork.size() + n <= kCorkBytes) {
            session.cork.append(buffer, n);
            return count;
        }
        if (session.cork.empty()) return server_->Send(client, buffer, count) ? count : 0;
        session.cork.append(buffer, n);
        const bool sent =
            server_->Send(client, session.cork.data(), static_cast<int>(session.cork.size()));
        session.cork.clear();
        return sent ? count : 0;
    }
}

void ICDSI_SerialDevice::HoldClient(uint32_t client, uint32_t ms) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = sessions_.find(client);
        if (it == sessions_.end()) return;
        FlushLocked(client, it->second); // what it was due before the hold
        if (!it->second.held) ++heldCount_;
        it->second.held = true;
        it->second.heldUntil = platform::InstrumentAfterMs(ms);
    }
    if (server_) server_->Wake(); // a waiting read learns of the hold's end
}

void ICDSI_SerialDevice::Close() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        lineArrived_.NotifyAll();
    }
    if (server_) server_->Stop(); // its handler calls end here
}

uint32_t ICDSI_SerialDevice::LastReadClient() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastClient_;
}

bool ICDSI_SerialDevice::IsClientConnected(uint32_t client) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sessions_.count(client) != 0;
}

int ICDSI_SerialDevice::ClientCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(sessions_.size());
}

} // namespace ports

} // namespace remote
