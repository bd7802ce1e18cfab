// The handlers of the single command families and the helpers they share;
// internal to the families.
#pragma once

#include "framework/Forward.h"
#include "remote/CommandArgs.h"
#include "remote/families/Families.h"

#include <cstdint>

namespace remote {

class CommandTable;
class VTRProtocol;

namespace families {

// V: LIST, the variables, CONFIG, CURR_TIME and CURR_DATE; any other form
// from the table's V forms.
void VariableCommand(VTRProtocol& protocol, const FamilyContext& context,
                     const CommandTable& commands);
// D: LIST and the signals; any other form from the table's D forms.
void SignalCommand(VTRProtocol& protocol, const FamilyContext& context,
                   const CommandTable& commands);
// "D RESET": clears the chosen storage and restarts through the board.
void ResetForm(VTRProtocol& protocol);
// "D SAVE": writes every pending save and flushes the volumes.
void SaveForm(VTRProtocol& protocol);

} // namespace families
} // namespace remote
