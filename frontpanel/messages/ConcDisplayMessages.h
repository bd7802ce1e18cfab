// The exchange "cupq" of the concentration display's task: records of a
// command (framework::msgcode::conc) and, for a stop, an acknowledgement the task sets
// before it ends (null when nobody waits).
#pragma once

#include "framework/MessageCodes.h"

#include <cstdint>

namespace frontpanel {

namespace messages {

struct ConcDisplayMessage {
    uint16_t command;
    void* ack;
};
static_assert(sizeof(ConcDisplayMessage) <= 16, "one exchange record");

} // namespace messages

} // namespace frontpanel
