// Helpers for command handlers that read the rest of their line from the
// protocol's token stream.
#pragma once

#include <cstdint>

namespace remote {

class VTRProtocol;

// Reads the next token and reports whether it ends the line.
bool AtEnd(VTRProtocol& protocol);
// The next token's value as a real (an integer is accepted); false when
// it is no number.
bool NextReal(VTRProtocol& protocol, float& value);
// The next token's value as an integer; false when it is none.
bool NextInteger(VTRProtocol& protocol, int32_t& value);

} // namespace remote
