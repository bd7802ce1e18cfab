// SimAuditQueue: carries the audit lines of the simulated devices to the
// console on a writer thread of its own, so that an output write never
// waits for the console while it holds channel or device locks.
#pragma once

#include "framework/Forward.h"
#include "io/sim/SimCommand.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace io {

class SimAuditQueue {
public:
    static constexpr size_t kDefaultLimit = 1024;

    explicit SimAuditQueue(framework::TextOutput* console = nullptr, size_t limit = kDefaultLimit);
    // Waits up to a second of host time for a console write in progress; a writer that
    // is still blocked then is left to finish on its own.
    ~SimAuditQueue();
    SimAuditQueue(const SimAuditQueue&) = delete;
    SimAuditQueue& operator=(const SimAuditQueue&) = delete;

    // Null drops every later line. Returns once a write to the previous
    // console has ended, so the caller may then destroy it.
    void SetConsole(framework::TextOutput* console);
    framework::TextOutput* Console() const;
    // Never blocks on the console. False when the line is dropped: no
    // console, or the queue already holds `limit` lines.
    bool Post(SimAuditEntry entry);
    // Waits until every line queued so far is written; 0 waits without
    // limit, else at most timeoutMs of instrument time. False on time-out.
    bool Flush(int timeoutMs = 0);
    uint64_t Dropped() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace io
