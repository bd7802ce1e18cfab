/*
 * Blocks in poll on the caller's descriptors plus an eventfd of its own, placed last, so that Wake
 * can end the poll by writing to that eventfd.
 */
#include "platform/DescriptorWait.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace platform {

DescriptorWait::DescriptorWait() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

DescriptorWait::~DescriptorWait() {
    if (fd_ >= 0) ::close(fd_);
}

int DescriptorWait::Wait(pollfd* fds, int count, InstrumentTime deadline) {
    fds[count] = {fd_, POLLIN, 0};
    int ready;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        ready = cond_.BlockPoll(lock, fds, count + 1, deadline, fd_);
    }
    if (ready > 0 && fds[count].revents != 0) {
        uint64_t value = 0;
        // Reading resets the eventfd's counter to 0, so wakes that piled up end one wait together
        // and the next can block again.
        [[maybe_unused]] const ssize_t n = ::read(fd_, &value, sizeof value);
        --ready;
    }
    return ready;
}

void DescriptorWait::Wake() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(fd_, &one, sizeof one);
}

} // namespace platform
