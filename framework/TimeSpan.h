// TimeSpan: a duration in whole seconds with its day/hour/minute/second parts.
#pragma once

#include <cstdint>

namespace framework {

// The constructors set the total and its parts together and no method changes one alone, so the
// parts add up to the total: 90061 seconds reads as 1 day, 1 hour, 1 minute, 1 second.
class TimeSpan {
public:
    TimeSpan() = default;
    explicit TimeSpan(uint32_t totalSeconds);
    TimeSpan(uint32_t days, uint32_t hours, uint32_t minutes, uint32_t seconds);

    uint32_t TotalSeconds() const { return total_; }
    uint32_t Days() const { return days_; }
    uint32_t Hours() const { return hours_; }
    uint32_t Minutes() const { return minutes_; }
    uint32_t Seconds() const { return seconds_; }

private:
    uint32_t total_ = 0;
    uint32_t days_ = 0;
    uint32_t hours_ = 0;
    uint32_t minutes_ = 0;
    uint32_t seconds_ = 0;
};

} // namespace framework
