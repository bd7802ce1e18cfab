// The host's tone: a beep of given frequency and duration that never blocks
// its caller. Headless runs only count the requests; a window installs a
// player that sounds them.
#pragma once

#include <cstdint>
#include <functional>

namespace platform {

struct ToneRequest {
    int frequencyHz = 0;
    int durationMs = 0;
    int delayMs = 0; // the player starts the tone after this pause
};

// Runs on the caller's thread: a player must hand the request on (post it)
// and return at once.
using TonePlayer = std::function<void(const ToneRequest& request)>;

// Counts the request and hands it to the installed player, if any. Requests
// with a frequency or duration of 0 or less are ignored.
void PlayTone(int frequencyHz, int durationMs, int delayMs = 0);
// Installs (or, with an empty function, removes) the player.
void SetTonePlayer(TonePlayer player);
// Tones requested since the start (or the last reset).
uint64_t ToneCount();
// The most recent request (all zero before the first).
ToneRequest LastTone();
void ResetToneCountForTests();

} // namespace platform
