/*
 * Keeps one process-wide record of tone requests: a count, the latest request and an optional
 * player. PlayTone updates it under the mutex. It then calls the player after releasing the lock,
 * so a player may call these functions without deadlock.
 */
#include "platform/Tone.h"

#include <mutex>

namespace platform {
namespace {

struct ToneState {
    std::mutex mutex;
    TonePlayer player;
    uint64_t count = 0;
    ToneRequest last;
};

ToneState& State() {
    static ToneState state;
    return state;
}

} // namespace

void PlayTone(int frequencyHz, int durationMs, int delayMs) {
    if (frequencyHz <= 0 || durationMs <= 0) return;
    // A negative delay becomes 0: (440, 100, -5) is recorded as {440, 100, 0}.
    const ToneRequest request{frequencyHz, durationMs, delayMs < 0 ? 0 : delayMs};
    TonePlayer player;
    {
        std::lock_guard<std::mutex> lock(State().mutex);
        ++State().count;
        State().last = request;
        // This copy stays callable if SetTonePlayer replaces the player meanwhile.
        player = State().player;
    }
    if (player) player(request);
}

void SetTonePlayer(TonePlayer player) {
    std::lock_guard<std::mutex> lock(State().mutex);
    State().player = std::move(player);
}

uint64_t ToneCount() {
    std::lock_guard<std::mutex> lock(State().mutex);
    return State().count;
}

ToneRequest LastTone() {
    std::lock_guard<std::mutex> lock(State().mutex);
    return State().last;
}

void ResetToneCountForTests() {
    std::lock_guard<std::mutex> lock(State().mutex);
    State().count = 0;
    State().last = ToneRequest{};
}

} // namespace platform
