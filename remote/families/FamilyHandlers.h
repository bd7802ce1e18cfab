// The handlers of the single command families and the helpers they share;
// internal to the families.
#pragma once

#include "remote/families/Families.h"

#include <cstdint>

class EString;

namespace remote {

class VTRProtocol;

namespace families {

// T and W: `warnings` chooses the kind.
void MessageCommand(VTRProtocol& protocol, bool warnings);
void VariableCommand(VTRProtocol& protocol);
void SignalCommand(VTRProtocol& protocol, const FamilyContext& context);
void PanelCommand(VTRProtocol& protocol, const FamilyContext& context);

// Reads the next token and reports whether it ends the line.
bool AtEnd(VTRProtocol& protocol);
// The next token's value as a real (an integer is accepted); false when
// it is no number.
bool NextReal(VTRProtocol& protocol, float& value);
// The next token's value as an integer; false when it is none.
bool NextInteger(VTRProtocol& protocol, int32_t& value);

} // namespace families
} // namespace remote
