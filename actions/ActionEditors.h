// The actions' front-panel edits on the main screen: GEN runs the
// "GENERATE" selection; AUTO edits the remembered generation (its target
// with the single-entry editor, then the total flow) and submits it, PURG
// submits a purge at once.
#pragma once

#include <cstdint>

namespace actions {

class GenAction;

// The target (generation gases and units), then "TOTAL FLOW". False when
// the target edit is cancelled, or the flow edit is left with EXIT while the
// flow is the default already.
bool EditGenAction(GenAction& action);
// "TOTAL FLOW" up to the capacity for `gas` (at most 20 LPM): ENTR takes
// it (true); EXIT returns to the default flow, true when it was not the
// default already.
bool EditTotalFlow(GenAction& action, int32_t gas);
// The GEN key of the main screen.
void RunGenerateKey();
// Installs RunGenerateKey as the main screen's GEN.
void AttachGenerateKey();

} // namespace actions
