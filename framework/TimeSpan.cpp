// TimeSpan: a duration in whole seconds and its parts.
#include "framework/TimeSpan.h"

namespace framework {

TimeSpan::TimeSpan(uint32_t totalSeconds)
    : total_(totalSeconds), days_(totalSeconds / 86400), hours_(totalSeconds % 86400 / 3600),
      minutes_(totalSeconds % 3600 / 60), seconds_(totalSeconds % 60) {}

// The parts are normalised (90 minutes read as 1 hour 30 minutes); the total
// wraps modulo 2^32 like every seconds value of the framework.
TimeSpan::TimeSpan(uint32_t days, uint32_t hours, uint32_t minutes, uint32_t seconds)
    : TimeSpan(days * 86400u + hours * 3600u + minutes * 60u + seconds) {}

} // namespace framework
