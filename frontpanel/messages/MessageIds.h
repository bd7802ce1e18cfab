// The IDs of the test-value messages in "Disp Messages" (the warnings'
// IDs come with status::InfoOf): generated from resources/disp_messages.txt.
#pragma once

#include "ids/DispMessages.h"

namespace frontpanel {

namespace messages {
namespace msgid = ids::msg;
} // namespace messages

} // namespace frontpanel
