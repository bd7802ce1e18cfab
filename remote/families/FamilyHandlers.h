// The handlers of the single command families and the helpers they share;
// internal to the families.
#pragma once

#include "remote/CommandArgs.h"
#include "remote/families/Families.h"

#include <cstdint>

class EString;

namespace remote {

class VTRProtocol;

namespace families {

void VariableCommand(VTRProtocol& protocol, const FamilyContext& context);
void SignalCommand(VTRProtocol& protocol, const FamilyContext& context);

} // namespace families
} // namespace remote
