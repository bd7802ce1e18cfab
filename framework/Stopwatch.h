// Stopwatch on the 32-bit millisecond tick; readings are single-precision.
#pragma once

#include <cstdint>

namespace framework {

class Stopwatch {
public:
    void Start();
    void Stop();
    void Reset(bool startNow = false);
    bool IsRunning() const { return running_; }

    uint32_t ElapsedMs() const;
    float Seconds() const;
    float Minutes() const;
    float Milliseconds() const;

private:
    uint32_t start_ = 0;
    uint32_t elapsed_ = 0;
    bool running_ = false;
};

} // namespace framework
