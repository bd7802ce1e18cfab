#include "platform/DebugOutput.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace platform {
namespace {

std::atomic<bool> gEnabled{false};

// Never destroyed: threads left running at exit may still write.
std::mutex& OutputMutex() {
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

} // namespace

void EnableDebugOutput(bool on) {
    gEnabled.store(on);
}

bool DebugOutputEnabled() {
    return gEnabled.load();
}

void DebugOutput(std::string_view text) {
    if (!gEnabled.load() || text.empty()) return;
    // One locked write per call keeps each text whole between threads.
    std::lock_guard<std::mutex> lock(OutputMutex());
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

} // namespace platform
