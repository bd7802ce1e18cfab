// ADConverterGate: the order in which conversions get the A/D converter.
// A foreground read (a command, a monitor) waits at most for the conversion
// under way; the background sampling of held inputs waits while foreground
// reads are waiting, and for a short quiet spell after the last one, so that
// a run of foreground reads (a signal listing) is never interleaved with a
// queue of background conversions.
#pragma once

#include "platform/WaitCondition.h"

#include <cstdint>
#include <mutex>
#include <thread>

namespace io {

class ADConverterGate {
public:
    enum class Priority { Foreground, Background };
    // Instrument ms the background waits after a foreground conversion.
    static constexpr uint64_t kQuietMs = 50;

    // Re-entrant for the thread that holds the converter.
    void Enter(Priority priority);
    void Leave(Priority priority);
    // Foreground reads waiting for the converter now.
    int ForegroundWaiting();

private:
    bool BackgroundMayStart(std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    platform::WaitCondition changed_;
    uint64_t changes_ = 0; // Leave calls, for the background's waits
    bool busy_ = false;
    std::thread::id owner_;
    int depth_ = 0;
    int foregroundWaiting_ = 0;
    bool foregroundSeen_ = false;
    uint64_t lastForegroundMs_ = 0; // instrument ms of the last foreground end
};

} // namespace io
