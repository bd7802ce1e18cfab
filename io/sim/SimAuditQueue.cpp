/*
 * Hands audit entries from callers to one detached writer thread through a bounded queue guarded
 * by a single mutex. Post only appends and wakes the writer, which formats and writes each entry
 * with the mutex released. SetConsole, Flush and the destructor wait for progress that the writer
 * signals. The state is owned jointly by the queue object and the thread, so it outlives whichever
 * goes first.
 */
#include "io/sim/SimAuditQueue.h"

#include "framework/TextOutput.h"
#include "platform/Thread.h"
#include "platform/WaitCondition.h"

#include <deque>
#include <mutex>

namespace io {

struct SimAuditQueue::State {
    std::mutex mutex;
    platform::WaitCondition wake; // the writer: work or stop
    platform::WaitCondition idle; // flush and setConsole: progress
    std::deque<SimAuditEntry> lines;
    framework::TextOutput* console = nullptr;
    size_t limit = kDefaultLimit;
    bool writing = false;
    bool stop = false;
    bool ended = false;
    uint64_t dropped = 0;
    uint64_t posted = 0;
    uint64_t written = 0; // lines taken off the queue and finished

    static void Run(std::shared_ptr<State> s) {
        std::unique_lock<std::mutex> lock(s->mutex);
        for (;;) {
            s->wake.Wait(lock, [&] { return s->stop || !s->lines.empty(); });
            if (s->lines.empty()) break; // stop with nothing left
            SimAuditEntry entry = std::move(s->lines.front());
            s->lines.pop_front();
            // The pointer is copied and writing is set under one hold of the lock, so SetConsole
            // either puts the new console in first or finds a write to wait for.
            framework::TextOutput* console = s->console;
            s->writing = true;
            lock.unlock();
            if (console != nullptr) console->WriteText(SimAuditLine(entry));
            lock.lock();
            s->writing = false;
            // An entry taken after the console became null still counts, otherwise Flush would go
            // on waiting for it.
            ++s->written;
            s->idle.NotifyAll();
            if (s->stop) break;
        }
        s->ended = true;
        s->idle.NotifyAll();
    }
};

SimAuditQueue::SimAuditQueue(framework::TextOutput* console, size_t limit)
    : state_(std::make_shared<State>()) {
    state_->console = console;
    // A limit of 0 would make Post refuse every line, so at least one is held.
    state_->limit = limit > 0 ? limit : 1;
    platform::Thread writer;
    if (writer.Start([state = state_] { State::Run(state); }, platform::Thread::Role::Instrument,
                     "audit"))
        writer.Detach();
    else
        state_->ended = true; // no writer: lines are dropped
}

SimAuditQueue::~SimAuditQueue() {
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->stop = true;
    // Entries not yet started are discarded; only the one being written is waited for.
    state_->lines.clear();
    state_->wake.NotifyAll();
    state_->idle.WaitForHostMs(lock, 1000, [&] { return state_->ended; });
    state_->console = nullptr;
}

void SimAuditQueue::SetConsole(framework::TextOutput* console) {
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->console = console;
    state_->idle.Wait(lock, [&] { return !state_->writing || state_->ended; });
}

framework::TextOutput* SimAuditQueue::Console() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->console;
}

bool SimAuditQueue::Post(SimAuditEntry entry) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->console == nullptr || state_->stop || state_->lines.size() >= state_->limit) {
        ++state_->dropped;
        return false;
    }
    state_->lines.push_back(std::move(entry));
    ++state_->posted;
    state_->wake.NotifyOne();
    return true;
}

bool SimAuditQueue::Flush(int timeoutMs) {
    std::unique_lock<std::mutex> lock(state_->mutex);
    // Lines posted after this point do not extend the wait: with 7 posted and 5 written, two more
    // finished lines end it.
    const uint64_t target = state_->posted;
    auto done = [&] { return state_->written >= target || state_->ended; };
    if (timeoutMs <= 0) {
        state_->idle.Wait(lock, done);
        return true;
    }
    return state_->idle.WaitForMs(lock, static_cast<uint64_t>(timeoutMs), done);
}

uint64_t SimAuditQueue::Dropped() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->dropped;
}

} // namespace io
