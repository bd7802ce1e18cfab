/*
 * Passes each notice to a replaceable callback kept behind one mutex, and falls back to the
 * debugger output while none is set.
 */
#include "storage/StorageNotices.h"

#include "platform/DebugOutput.h"

#include <mutex>

namespace storage {

namespace {

struct Sink {
    std::mutex mutex;
    std::function<void(const std::string&)> write;
};

Sink& GetSink() {
    static Sink instance; // order does not matter: set once by the host
    return instance;
}

} // namespace

void SetNoticeSink(std::function<void(const std::string& text)> write) {
    std::lock_guard<std::mutex> lock(GetSink().mutex);
    GetSink().write = std::move(write);
}

void Notice(const std::string& text) {
    // The callback is copied under the lock and called after its release, so it may itself call
    // Notice() or SetNoticeSink() without a deadlock.
    std::function<void(const std::string&)> write;
    {
        std::lock_guard<std::mutex> lock(GetSink().mutex);
        write = GetSink().write;
    }
    if (write)
        write(text);
    else
        platform::DebugOutput(text + "\n");
}

} // namespace storage
