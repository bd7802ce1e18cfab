// The sequences on the front panel: "SEQUENCE CONFIGURATION" (EDIT browses
// the list, PRNT prints it), the property list "SEQUENCE PROPERTIES", the
// contact-closure pattern edit, and the step-type choice of the step
// browser's insertion.
#pragma once

#include "framework/EString.h"
#include "frontpanel/Forward.h"

#include <cstdint>

namespace actions {

class CCPattern;

} // namespace actions

namespace actions {

class ActionList;
class BasicAction;
class Sequence;
class SequenceList;

// The browser's flags for the list: insert, delete, edit and print keys,
// numbered from 1 with the "%d) " prefix.
constexpr uint32_t kSequenceBrowseFlags = 814;

// The boolean prompt, then (when enabled) twelve characters of "01".
// True when accepted; `changed` tells whether the pattern differs now.
bool EditPattern(frontpanel::keyboard::KeyboardDriver& kb, CCPattern& pattern,
                 const framework::EString& enablePrompt, const framework::EString& patternPrompt,
                 bool* changed = nullptr);

// "SEQUENCE PROPERTIES" for `sequence`; `list` (may be null) is the list it
// belongs to, in which a new name must be free. True when changed.
bool EditSequenceProperties(Sequence& sequence, SequenceList* list, uint32_t browseFlags);

// EDIT: browses a copy of the list under exclusive access; after a change
// shows "STORING SEQUENCE DATABASE", takes the copy, stores the list and
// re-arms the timer. False when nothing changed or the list stayed locked.
bool EditSequenceList(SequenceList& list);
// PRNT: "PRINTING SEQUENCE DATABASE", the listing on the console channel.
void PrintSequenceList(SequenceList& list);

// The step type chosen with PREV / NEXT / ENTR, created through the class
// registry; null on EXIT.
BasicAction* ChooseStepType(ActionList& steps);

// The list the front panel is editing (null when none): an EXECSEQ step
// chooses among its sequences.
SequenceList* EditedSequenceList();

// Attaches EDIT, PRNT, the SEQ item's visibility (only while no sequence
// runs) and the property handlers of "SEQUENCE PROPERTIES".
void AttachSequenceMenus();

} // namespace actions
