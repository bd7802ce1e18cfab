/*
 * Measures an interval as the difference of two millisecond ticks: live while running, frozen by
 * Stop, and scaled to other units by the float readings.
 */
#include "framework/Stopwatch.h"

#include "platform/Clock.h"

namespace framework {

void Stopwatch::Start() {
    start_ = platform::TickMs();
    elapsed_ = 0;
    running_ = true;
}

void Stopwatch::Stop() {
    if (!running_) return;
    elapsed_ = platform::TickMs() - start_;
    running_ = false;
}

void Stopwatch::Reset(bool startNow) {
    start_ = 0;
    elapsed_ = 0;
    running_ = false;
    if (startNow) Start();
}

uint32_t Stopwatch::ElapsedMs() const {
    // Unsigned subtraction keeps the interval right across a tick wrap: start 0xFFFFFFF0 and now
    // 0x10 give 32 ms.
    return running_ ? platform::TickMs() - start_ : elapsed_;
}

float Stopwatch::Seconds() const {
    return static_cast<float>(ElapsedMs()) * 0.001f;
}

float Stopwatch::Minutes() const {
    return Seconds() * (1.0f / 60.0f);
}

float Stopwatch::Milliseconds() const {
    return Seconds() * 1000.0f;
}

} // namespace framework
