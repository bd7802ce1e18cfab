// DescriptorWait: a blocking wait on host descriptors (sockets, terminals)
// that keeps instrument time. A deadline is instrument time, so it passes
// as the scaled or the manual clock says; on the manual clock an instrument
// thread waiting here counts as blocked, like one in a WaitCondition. Any
// thread can end a wait early with Wake.
#pragma once

#include "platform/WaitCondition.h"

#include <mutex>

struct pollfd;

namespace platform {

class DescriptorWait {
public:
    DescriptorWait();
    ~DescriptorWait();
    DescriptorWait(const DescriptorWait&) = delete;
    DescriptorWait& operator=(const DescriptorWait&) = delete;

    // Blocks until one of the first `count` entries of `fds` is ready (as
    // poll() reports it), the clock reaches `deadline` (kNoDeadline: no
    // limit) or Wake is called; a change of the clock's mode or speed also
    // ends it. `fds` has room for count + 1 entries: the last is the wait's
    // own. Returns the number of ready entries among the first `count` (0:
    // none), -1 when poll fails.
    int Wait(pollfd* fds, int count, InstrumentTime deadline);
    // From any thread: the wait under way, or else the next one, returns.
    void Wake();
    bool IsValid() const { return fd_ >= 0; }

private:
    int fd_ = -1;
    std::mutex mutex_;
    WaitCondition cond_;
};

} // namespace platform
