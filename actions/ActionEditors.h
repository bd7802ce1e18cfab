// The actions' front-panel edits and the main screen's action keys: GEN
// runs the "GENERATE" selection and edits a copy of the remembered action
// of the chosen kind (AUTO, MAN, GPT, GPTZ, GPTPS; PURG submits a purge at
// once); key 4 steps the shown gas of the current action ("ACT>") or runs
// a stored sequence ("SEQ"). An accepted edit is remembered, submitted and
// stored; a cancelled one submits nothing.
#pragma once

#include "framework/EString.h"

#include <cstdint>

namespace actions {

class ActionModule;
class ExecSeqAction;
class GenAction;
class GptAction;
class ManualAction;
class RememberedActions;
class SelectOutputAction;
class SequenceList;

// The target (generation gases and units), then "TOTAL FLOW". False when
// the target edit is cancelled, or the flow edit is left with EXIT while the
// flow is the default already.
bool EditGenAction(GenAction& action);
// The NO target, the ozone ("DURING GPT" for GPTZ), then the total flow.
bool EditGptAction(GptAction& action);
// "CAL GAS TYPE" among the gases the sources hold, "CAL GAS FLOW",
// "DILUENT FLOW", and with an ozone generator its mode and set point.
bool EditManualAction(ManualAction& action);
// "A" or "B" in "SELECT OUTPUT".
bool EditSelectOutput(SelectOutputAction& action);
// A stored sequence chosen by name ("EXECUTE SEQUENCE").
bool EditExecSeq(ExecSeqAction& action, SequenceList& sequences);

// GEN's choice by its "GENERATE" code, on `remembered`; true when an
// action was submitted.
bool RunGenerateChoice(ActionModule& module, RememberedActions& remembered, uint16_t code);
// The GEN key of the main screen.
void RunGenerateKey();
// Key 4: "ACT>" while the current action has further components, else
// "SEQ" while a sequence exists, else empty.
framework::EString FourthKeyLabel(ActionModule& module);
void RunFourthKey();
// Installs GEN and key 4 on the main screen.
void AttachGenerateKey();

} // namespace actions
