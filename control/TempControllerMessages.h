// The mailbox of a temperature controller (named after the controller):
// 4-byte records of a message code (framework::msgcode::temp) and the tag of the
// arming that sent it, so that a tick of a cancelled arming is dropped.
#pragma once

#include "framework/MessageCodes.h"

#include <cstdint>

namespace control {

struct MailRecord {
    uint16_t message = 0;
    uint16_t tag = 0;
};
static_assert(sizeof(MailRecord) == 4);

} // namespace control
