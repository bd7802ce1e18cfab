// The front-panel edits of the action types, as the step browser of a
// sequence opens them; the main screen's editors do the work where it has
// one.
#include "actions/ActionEditors.h"
#include "actions/ActionModule.h"
#include "actions/GenAction.h"
#include "actions/OtherActions.h"
#include "actions/SequenceEditors.h"
#include "actions/SequenceList.h"
#include "framework/TextLookup.h"
#include "frontpanel/edit/Editors.h"
#include "frontpanel/keyboard/KeyboardModule.h"
#include "ids/TextStrings.h"

#include <algorithm>

namespace actions {
namespace {

namespace text = ::ids::text;

constexpr float kMaxDelayMinutes = 120.0f;

} // namespace

bool GenAction::Edit(framework::EditContext*, uint32_t) {
    return EditGenAction(*this);
}

bool GptAction::Edit(framework::EditContext*, uint32_t) {
    return EditGptAction(*this);
}

bool ManualAction::Edit(framework::EditContext*, uint32_t) {
    return EditManualAction(*this);
}

bool SelectOutputAction::Edit(framework::EditContext*, uint32_t) {
    return EditSelectOutput(*this);
}

bool DelayAction::Edit(framework::EditContext*, uint32_t) {
    frontpanel::keyboard::KeyboardDriver* kb = frontpanel::keyboard::Driver();
    if (!kb) return false;
    float minutes = std::clamp(minutes_, 0.0f, kMaxDelayMinutes);
    if (!frontpanel::edit::editNumber(*kb, minutes, 0.0f, kMaxDelayMinutes, TypeName(0),
                                      framework::LookupText(text::kMin, 0), 1))
        return false;
    minutes_ = minutes;
    return true;
}

// Among the sequences of the list being edited, else the stored ones.
bool ExecSeqAction::Edit(framework::EditContext*, uint32_t) {
    SequenceList* list = EditedSequenceList();
    ActionModule* m = Module();
    if (!list && m) list = &m->Sequences();
    return list && EditExecSeq(*this, *list);
}

bool CCOutputAction::Edit(framework::EditContext*, uint32_t) {
    frontpanel::keyboard::KeyboardDriver* kb = frontpanel::keyboard::Driver();
    return kb && EditPattern(*kb, pattern_, framework::LookupText(text::kSetCcOutputEnable, 0),
                             framework::LookupText(text::kSetCcOutput, 0));
}

} // namespace actions
