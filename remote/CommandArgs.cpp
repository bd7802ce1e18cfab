/*
 * Each helper takes one token from the protocol's stream, even when it returns false, and NextReal
 * and NextInteger leave the value untouched if the kind does not match.
 */
#include "remote/CommandArgs.h"

#include "remote/TokenCodes.h"
#include "remote/VTRProtocol.h"

namespace remote {

bool AtEnd(VTRProtocol& protocol) {
    return protocol.Tokens().Next() == tok::kEndOfLine;
}

bool NextReal(VTRProtocol& protocol, float& value) {
    if (protocol.Tokens().Next(0, tok::kHintReal) != tok::kReal) return false;
    value = protocol.Tokens().Real();
    return true;
}

bool NextInteger(VTRProtocol& protocol, int32_t& value) {
    if (protocol.Tokens().Next() != tok::kInteger) return false;
    value = protocol.Tokens().Integer();
    return true;
}

} // namespace remote
