/*
 * Lets one thread at a time use the converter and makes background callers give way to foreground
 * ones. Enter blocks until the caller's turn and Leave wakes the waiters, so each Enter needs its
 * Leave on the same thread.
 */
#include "io/channels/ADConverterGate.h"

#include "platform/Clock.h"

namespace io {

void ADConverterGate::Enter(Priority priority) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (busy_ && owner_ == std::this_thread::get_id()) {
        ++depth_;
        return;
    }
    if (priority == Priority::Foreground) {
        ++foregroundWaiting_;
        changed_.Wait(lock, [this] { return !busy_; });
        --foregroundWaiting_;
    } else {
        while (!BackgroundMayStart(lock)) {
        }
    }
    busy_ = true;
    owner_ = std::this_thread::get_id();
    depth_ = 1;
}

// Waits once for the next change (or the end of the quiet spell); true
// when the background may take the converter now.
bool ADConverterGate::BackgroundMayStart(std::unique_lock<std::mutex>& lock) {
    // The count is taken under the lock before waiting, so a Leave is noticed even if another
    // thread has made the converter busy again.
    const uint64_t seen = changes_;
    auto changed = [&] { return changes_ != seen; };
    if (busy_ || foregroundWaiting_ > 0) {
        changed_.Wait(lock, changed);
        return false;
    }
    const uint64_t since = platform::MonotonicMs() - lastForegroundMs_;
    if (!foregroundSeen_ || since >= kQuietMs) return true;
    // With the last foreground end 20 ms ago this waits at most 30 ms; Enter then tests everything
    // again.
    changed_.WaitForMs(lock, kQuietMs - since, changed);
    return false;
}

void ADConverterGate::Leave(Priority priority) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!busy_ || owner_ != std::this_thread::get_id()) return;
    // Only the outermost Leave frees the converter, and its priority decides whether a quiet spell
    // starts.
    if (--depth_ > 0) return;
    busy_ = false;
    owner_ = std::thread::id();
    if (priority == Priority::Foreground) {
        lastForegroundMs_ = platform::MonotonicMs();
        foregroundSeen_ = true;
    }
    ++changes_;
    changed_.NotifyAll();
}

int ADConverterGate::ForegroundWaiting() {
    std::lock_guard<std::mutex> lock(mutex_);
    return foregroundWaiting_;
}

} // namespace io
