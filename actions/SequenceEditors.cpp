/*
 * Lets an operator browse, change and print the stored sequences from the front panel. An edit
 * works on a private draft: EditSequenceList locks the live list, copies it, lets the browser
 * change the copy and moves the result back only if something changed. Menu handlers get no
 * sequence as an argument, so the sequence and list being edited reach them through gEdited, while
 * gDraft gives step editors the draft; gEditedMutex guards both. The CreateItem hooks build new
 * steps and sequences for the browser, and AttachSequenceMenus ties the menu items to these
 * functions.
 */
#include "actions/SequenceEditors.h"

#include "actions/ActionModule.h"
#include "actions/BasicAction.h"
#include "actions/CCPattern.h"
#include "actions/OtherActions.h"
#include "actions/Sequence.h"
#include "actions/SequenceList.h"
#include "framework/DateTime.h"
#include "framework/Format.h"
#include "framework/FormatFlags.h"
#include "framework/FrontPanel.h"
#include "framework/ObjectFramework.h"
#include "framework/TimeSpan.h"
#include "frontpanel/edit/Editors.h"
#include "frontpanel/keyboard/KeyboardModule.h"
#include "frontpanel/messages/MessageModule.h"
#include "ids/TextStrings.h"

#include <memory>
#include <mutex>
#include <vector>

namespace actions {
namespace {

namespace menuid = frontpanel::keyboard::menuid;
namespace text = ::ids::text;
using frontpanel::edit::LabelOf;
using frontpanel::edit::Text;
using frontpanel::keyboard::EMenu;
using frontpanel::keyboard::EMenuItem;
using frontpanel::keyboard::KeyboardDriver;

constexpr uint32_t kStepEditFlags = 512;
constexpr int kWaitMs = 1000;
constexpr int kMaxNameLength = 10;
// Keeps the largest delta far inside 32 bits: 366 days, 23 hours and 59 minutes come to 31,708,740
// seconds.
constexpr int32_t kMaxDeltaDays = 366;
constexpr uint32_t kHourS = 3600, kMinuteS = 60;
// None of these characters is a double quote or a control character, so a name typed here reaches
// a script without ScriptSafeName having to replace anything.
constexpr const char* kNameChars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_";

// What "SEQUENCE PROPERTIES" edits: one sequence of one list, with the
// browser flags its step list is browsed with.
struct Edited {
    // Borrowed, not owned: the pointers hold only while the EditScope that set them lives. A null
    // sequence means no property list is open, and the handlers test for that.
    Sequence* sequence = nullptr;
    SequenceList* list = nullptr;
    uint32_t flags = kSequenceBrowseFlags;
};
std::mutex gEditedMutex;
Edited gEdited;
// The list the panel edits (the draft of EditSequenceList), for the EXECSEQ
// step's choice of a sequence.
SequenceList* gDraft = nullptr;

// Hands out a copy so that the mutex is free again before an editor runs. std::mutex is not
// recursive, and editing steps can lead back into EditScope, Sequence::Edit or EditedSequenceList,
// which lock it too.
Edited CurrentEdit() {
    std::lock_guard<std::mutex> lock(gEditedMutex);
    return gEdited;
}

// Sets the edited state for one scope and restores the previous one.
class EditScope {
public:
    // Saving and replacing happen under one lock, so a reader sees the sequence, list and flags of
    // the same edit. Scopes must end in the reverse order of their creation, as locals do, or an
    // outer edit gets the wrong state back.
    explicit EditScope(const Edited& e) {
        std::lock_guard<std::mutex> lock(gEditedMutex);
        saved_ = gEdited;
        gEdited = e;
    }
    ~EditScope() {
        std::lock_guard<std::mutex> lock(gEditedMutex);
        gEdited = saved_;
    }
    EditScope(const EditScope&) = delete;
    EditScope& operator=(const EditScope&) = delete;

private:
    Edited saved_;
};

class DraftScope {
public:
    // Unlike EditScope this saves nothing: the destructor sets gDraft to null, so a nested
    // DraftScope would leave the outer one without its draft.
    explicit DraftScope(SequenceList* draft) {
        std::lock_guard<std::mutex> lock(gEditedMutex);
        gDraft = draft;
    }
    ~DraftScope() {
        std::lock_guard<std::mutex> lock(gEditedMutex);
        gDraft = nullptr;
    }
    DraftScope(const DraftScope&) = delete;
    DraftScope& operator=(const DraftScope&) = delete;
};

// The progress mode menu doubles as the table of names: the mode is looked up as an item code, and
// a missing menu or unknown code gives the INVALID text.
framework::EString ProgressModeName(int mode) {
    EMenu* menu = frontpanel::keyboard::FindMenu(menuid::kMenuProgressMode);
    EMenuItem* item = menu ? menu->FindCode(static_cast<uint16_t>(mode)) : nullptr;
    return item ? item->Name(0) : Text(text::kInvalid);
}

// Builds the row the menu shows for one property. EditProperty passes the same text through
// LabelOf to get its prompt, so a changed row format changes the prompt too.
framework::EString PropertyText(Sequence& s, const SequenceList* list, EMenuItem& item) {
    const char* format = item.Name(0).c_str();
    framework::DateTime start;
    start.FromSeconds(s.TimerStart());
    const framework::TimeSpan delta(s.TimerDelta());
    switch (item.Id()) {
    case menuid::kItemSequencePropertiesName:
        return framework::FormatString(format, s.PrimaryName());
    case menuid::kItemSequencePropertiesRepeatCount:
        return framework::FormatString(format, s.RepeatCount());
    case menuid::kItemSequencePropertiesCcInput:
        return framework::FormatString(format, s.ccInput.Text(0));
    case menuid::kItemSequencePropertiesCcOutput:
        return framework::FormatString(format, s.ccOutput.Text(0));
    case menuid::kItemSequencePropertiesTimerEnable:
        return framework::FormatString(format, s.timerEnabled ? text::kEnabled : text::kDisabled);
    case menuid::kItemSequencePropertiesTimerStart:
        return framework::FormatString(format, start.DateText(2), start.DateText(4));
    case menuid::kItemSequencePropertiesTimerDelta:
        return framework::FormatString(format, static_cast<int>(delta.Days()),
                                       static_cast<int>(delta.Hours()),
                                       static_cast<int>(delta.Minutes()));
    case menuid::kItemSequencePropertiesSteps:
        return framework::FormatString(format, s.StepCount());
    case menuid::kItemSequencePropertiesProgressMode:
        return framework::FormatString(
            format, ProgressModeName(list ? list->ProgressMode() : progress::kStep));
    default:
        return item.Name(0);
    }
}

// A new name is taken only when no other sequence of the list has it.
bool EditName(KeyboardDriver& kb, Sequence& s, SequenceList* list,
              const framework::EString& label) {
    // Edited as a copy, so a cancelled or refused entry leaves the sequence's name alone. An
    // unchanged name ends here as "no change", before the search for duplicates.
    framework::EString name = s.PrimaryName();
    if (!frontpanel::edit::EditCharset(kb, name, label, kMaxNameLength,
                                       framework::EString(kNameChars)) ||
        name == s.PrimaryName())
        return false;
    if (list) {
        // The test against &s matters because the sequence itself may already be in the list; a
        // new one from SequenceList::CreateItem is not in it yet.
        if (Sequence* other = list->Find(name); other && other != &s) {
            frontpanel::edit::showPromptText(kb, text::kInvalid,
                                             frontpanel::edit::prompt::kBeep |
                                                 frontpanel::edit::prompt::kPause1s);
            return false;
        }
    }
    s.SetPrimaryName(name);
    // The name index was built with the old name, so it has to be rebuilt before the next search
    // by name.
    if (list) list->BuildIndex(framework::NamedObjectList::kNameIndex);
    return true;
}

bool EditTimerStart(Sequence& s, const framework::EString& label) {
    framework::DateTime start;
    start.FromSeconds(s.TimerStart());
    // Leaving the editor and accepting the same moment both count as no change, so the list is not
    // stored for nothing.
    if (!start.EditDateTime(label, true, true) || start.Seconds() == s.TimerStart()) return false;
    s.SetTimerStart(start.Seconds());
    return true;
}

// Days, then hours and minutes as a time of day; 0 becomes one day.
bool EditTimerDelta(KeyboardDriver& kb, Sequence& s, const framework::EString& label) {
    const framework::TimeSpan old(s.TimerDelta());
    int32_t days = static_cast<int32_t>(old.Days());
    if (!frontpanel::edit::editIntegerDigits(kb, days, 0, kMaxDeltaDays, label, Text(text::kDays)))
        return false;
    framework::DateTime time;
    // The date only carries the hours and minutes into the time editor; just Hour() and Minute()
    // are read back. Seconds are not offered, so an accepted delta is a whole number of minutes.
    time.SetDateTime(1970, 1, 1, static_cast<int>(old.Hours()), static_cast<int>(old.Minutes()), 0);
    if (!time.EditDateTime(label, false, true)) return false;
    // For example 1 day and 02:30 give 86400 + 2 * 3600 + 30 * 60 = 95400 seconds.
    const uint32_t delta = static_cast<uint32_t>(days) * Sequence::kDayS +
                           static_cast<uint32_t>(time.Hour()) * kHourS +
                           static_cast<uint32_t>(time.Minute()) * kMinuteS;
    // Compared after the setter has run, because it turns 0 into one day: entering 0 days and
    // 00:00 over a delta of 86400 is no change.
    const uint32_t before = s.TimerDelta();
    s.SetTimerDelta(delta);
    return s.TimerDelta() != before;
}

bool EditProgressMode(SequenceList* list) {
    // The mode belongs to the whole list and not to one sequence, so without a list there is
    // nothing to edit.
    if (!list) return false;
    const int before = list->ProgressMode();
    if (!frontpanel::keyboard::RunWithCurrent(menuid::kMenuProgressMode,
                                              static_cast<uint16_t>(before)))
        return false;
    const int chosen = frontpanel::keyboard::CurrentCode(menuid::kMenuProgressMode);
    list->SetProgressMode(chosen);
    // Read back rather than compared with the chosen code, since SetProgressMode ignores a code
    // outside its range.
    return list->ProgressMode() != before;
}

// Runs the editor for one row and returns true only when the value really differs. That result is
// what the menu handler reports, and in the end it decides whether EditSequenceList stores the
// list.
bool EditProperty(Sequence& s, SequenceList* list, uint32_t flags, EMenuItem& item) {
    KeyboardDriver& kb = *frontpanel::keyboard::Driver();
    const framework::EString label = LabelOf(PropertyText(s, list, item));
    switch (item.Id()) {
    case menuid::kItemSequencePropertiesName:
        return EditName(kb, s, list, label);
    case menuid::kItemSequencePropertiesRepeatCount: {
        int32_t n = s.RepeatCount();
        if (!frontpanel::edit::editInteger(kb, n, 0, Sequence::kMaxRepeat, label,
                                           framework::EString()) ||
            n == s.RepeatCount())
            return false;
        s.SetRepeatCount(n);
        return true;
    }
    case menuid::kItemSequencePropertiesCcInput: {
        // EditPattern returns true for any accepted entry, so the separate flag is needed to tell
        // a real change from a confirmed old pattern. It starts false because EditPattern leaves
        // it alone on a cancel.
        bool changed = false;
        return EditPattern(kb, s.ccInput, Text(text::kCcInputEnable), Text(text::kCcInput),
                           &changed) &&
               changed;
    }
    case menuid::kItemSequencePropertiesCcOutput: {
        bool changed = false;
        return EditPattern(kb, s.ccOutput, Text(text::kCcOutputEnable), Text(text::kCcOutput),
                           &changed) &&
               changed;
    }
    case menuid::kItemSequencePropertiesTimerEnable: {
        bool on = s.timerEnabled;
        if (!frontpanel::edit::editOnOff(kb, on, label, Text(text::kDisabled),
                                         Text(text::kEnabled)) ||
            on == s.timerEnabled)
            return false;
        s.timerEnabled = on;
        return true;
    }
    case menuid::kItemSequencePropertiesTimerStart:
        return EditTimerStart(s, label);
    case menuid::kItemSequencePropertiesTimerDelta:
        return EditTimerDelta(kb, s, label);
    case menuid::kItemSequencePropertiesSteps:
        // The step browser inherits the flags of the list browser except the print key.
        return s.Steps().Edit(nullptr, flags & ~framework::fmtflags::kBrowsePrint);
    case menuid::kItemSequencePropertiesProgressMode:
        return EditProgressMode(list);
    default:
        return false;
    }
}

// The timer's start and delta are offered only while the timer is enabled.
void RefreshProperties(EMenu& menu) {
    // Reads the state anew on each refresh, so switching the timer on or off in this same menu
    // shows or hides the two rows.
    const Edited e = CurrentEdit();
    const bool timed = e.sequence && e.sequence->timerEnabled;
    for (uint16_t id :
         {menuid::kItemSequencePropertiesTimerStart, menuid::kItemSequencePropertiesTimerDelta})
        if (EMenuItem* item = menu.findItem(id))
            item->SetVisibility(frontpanel::keyboard::ShownIf(timed));
}

void AttachPropertyMenu() {
    frontpanel::keyboard::AttachRefresh(menuid::kMenuSequenceProperties, &RefreshProperties);
    frontpanel::keyboard::AttachPropertyHandlers(
        menuid::kMenuSequenceProperties,
        [](EMenu&, EMenuItem& item, uint32_t) {
            // Without an open EditScope the row text is empty, as there is no sequence to
            // describe.
            const Edited e = CurrentEdit();
            return e.sequence ? PropertyText(*e.sequence, e.list, item) : framework::EString();
        },
        [](EMenu&, EMenuItem& item, uint32_t) {
            // Works on the copied state, with the mutex released, because the editor called here
            // may stay open for long and open further editors.
            const Edited e = CurrentEdit();
            return e.sequence && frontpanel::keyboard::Driver() &&
                   EditProperty(*e.sequence, e.list, e.flags, item);
        });
}

// The types the step editor offers (FACTORY_OPT decides some).
std::vector<const framework::NamedObject*> OfferedTypes(const ActionModule& m) {
    // Keeps the order of the module's type list, which is the order PREV and NEXT step through in
    // ChooseStepType.
    std::vector<const framework::NamedObject*> types;
    for (const framework::NamedObject* t : m.Types().Members<framework::NamedObject>())
        if (m.TypeOffered(t->Id())) types.push_back(t);
    return types;
}

// Decides the pending flag that ChooseStepType sets: after one of these steps, the browser's
// follow-up call to ActionList::CreateItem offers a DURATION step.
bool ProposesDelay(uint16_t classId) {
    switch (classId) {
    case classid::kGenerate:
    case classid::kGpt:
    case classid::kGptZ:
    case classid::kGptPreset:
    case classid::kManual:
    case classid::kPurge:
        return true;
    default:
        return false;
    }
}

} // namespace

bool EditPattern(KeyboardDriver& kb, CCPattern& pattern, const framework::EString& enablePrompt,
                 const framework::EString& patternPrompt, bool* changed) {
    // All answers go into locals and the pattern is assigned only at the end, so leaving either
    // prompt keeps the old pattern whole.
    bool on = pattern.Enabled();
    if (!frontpanel::edit::editOnOff(kb, on, enablePrompt, Text(text::kDisabled),
                                     Text(text::kEnabled)))
        return false;
    // The old bits are kept even when the answer is "disabled", so enabling the pattern again
    // later starts from the same contacts.
    CCPattern result(pattern.Bits(), on);
    if (on) {
        // An enabled copy supplies the starting digits, whatever the pattern's own enable flag
        // says at this point.
        framework::EString digits =
            CCPattern(pattern.Bits(), true).Text(framework::fmtflags::kForcePrimary);
        if (!frontpanel::edit::EditCharset(kb, digits, patternPrompt, CCPattern::kContacts,
                                           framework::EString("01")) ||
            !result.ParseDigits(digits))
            return false;
    }
    // Must come before the assignment below, after which the two would always be equal.
    if (changed) *changed = !(result == pattern);
    pattern = result;
    return true;
}

bool EditSequenceProperties(Sequence& sequence, SequenceList* list, uint32_t browseFlags) {
    EMenu* menu = frontpanel::keyboard::FindMenu(menuid::kMenuSequenceProperties);
    if (!menu || !frontpanel::keyboard::Driver()) return false;
    // The menu handlers find the sequence through this scope, so it has to last until Run returns.
    EditScope scope(Edited{&sequence, list, browseFlags});
    return menu->Run(0, 0);
}

bool EditSequenceList(SequenceList& list) {
    KeyboardDriver* kb = frontpanel::keyboard::Driver();
    ActionModule* m = Module();
    // The lock is the last test, so an early return never leaves it held. It is kept for the whole
    // editing session, during which a new run, a listing or an upload waits up to its own budget
    // and then gives up.
    if (!kb || !m || !list.AcquireExclusive(SequenceList::kAccessMs)) return false;
    SequenceList draft(*m);
    // The draft holds its own Sequence objects, so browsing and deleting in it cannot touch the
    // live ones.
    list.CopyTo(draft);
    bool changed = false;
    {
        // The inner block ends the scope before TakeFrom empties the draft, so gDraft does not
        // outlive the editing.
        DraftScope scope(&draft);
        changed = draft.Edit(nullptr, kSequenceBrowseFlags);
    }
    if (changed) {
        frontpanel::edit::showPromptText(*kb, text::kStoringSequences,
                                         frontpanel::edit::prompt::kClearKeys |
                                             frontpanel::edit::prompt::kPause2s);
        // Taken and stored while access is still exclusive, so no run starts on a half-replaced
        // list.
        list.TakeFrom(draft);
        list.Store();
    }
    list.ReleaseExclusive();
    // Start times, names or enable flags may have changed, so the next timed sequence is chosen
    // again; ArmTimer needs only the list's short lock, not exclusive access.
    if (changed) list.ArmTimer(framework::DateTime::Now().Seconds());
    return changed;
}

void PrintSequenceList(SequenceList& list) {
    KeyboardDriver* kb = frontpanel::keyboard::Driver();
    if (!kb) return;
    frontpanel::edit::showPromptText(*kb, text::kPrintingSequences,
                                     frontpanel::edit::prompt::kClearKeys |
                                         frontpanel::edit::prompt::kPause2s);
    // Without panel services or a console the message still shows, but nothing is printed.
    framework::panel::Services* p = framework::panel::Get();
    if (framework::TextOutput* console = p ? p->Console() : nullptr)
        list.PrintList(*console,
                       framework::fmtflags::kForcePrimary | framework::fmtflags::kNumberFromOne);
}

BasicAction* ChooseStepType(ActionList& steps) {
    KeyboardDriver* kb = frontpanel::keyboard::Driver();
    ActionModule* m = Module();
    if (!kb || !m) return nullptr;
    const std::vector<const framework::NamedObject*> types = OfferedTypes(*m);
    // An empty choice has to end here: the loop below indexes types[k] and takes a remainder by
    // the size.
    if (types.empty()) return nullptr;
    size_t k = 0;
    // Starts at the type inserted last. If that type is no longer offered, or none was chosen yet,
    // k stays at the first one.
    for (size_t i = 0; i < types.size(); ++i)
        if (types[i]->Id() == steps.LastType()) k = i;
    kb->clearLabels(2, 5);
    for (;;) {
        kb->setLabel(0, text::kPrev);
        kb->setLabel(1, text::kNext);
        kb->setLabel(framework::panel::kEnterKey, text::kEnter);
        kb->setLabel(framework::panel::kExitKey, text::kExit);
        framework::EString line;
        framework::FormatText(line, text::kInsertStep, 0, types[k]->Name(0));
        frontpanel::edit::showLine(*kb, line);
        // Any result not handled below goes round the loop again, which draws the labels and the
        // line afresh.
        const int key = kb->waitKey(kWaitMs);
        if (key == 0) {
            // PREV and NEXT wrap around: with 5 types, PREV at index 0 goes to 4 and NEXT at index
            // 4 goes to 0. The explicit test is needed because k is unsigned.
            k = k == 0 ? types.size() - 1 : k - 1;
        } else if (key == 1) {
            k = (k + 1) % types.size();
        } else if (key == framework::panel::kEnterKey) {
            const uint16_t type = static_cast<uint16_t>(types[k]->Id());
            // The unique_ptr keeps the new object until the cast has shown it to be a BasicAction;
            // an object of another class is deleted on return. After release() the caller owns the
            // step.
            std::unique_ptr<framework::RootObject> made(framework::CreateObject(type));
            auto* action = dynamic_cast<BasicAction*>(made.get());
            if (!action) return nullptr;
            made.release();
            steps.SetLastType(type);
            // Set for every chosen type, so a step that needs no duration also clears a flag left
            // by an earlier one.
            steps.SetDelayPending(ProposesDelay(type));
            return action;
        } else if (key == framework::panel::kExitKey || key == framework::panel::kEnded) {
            steps.SetDelayPending(false);
            return nullptr;
        }
    }
}

void AttachSequenceMenus() {
    frontpanel::keyboard::AttachAction(menuid::kItemSequenceConfigEdit,
                                       [](frontpanel::keyboard::EActionMenuItem&) {
                                           if (ActionModule* m = Module())
                                               EditSequenceList(m->Sequences());
                                       });
    frontpanel::keyboard::AttachAction(menuid::kItemSequenceConfigPrnt,
                                       [](frontpanel::keyboard::EActionMenuItem&) {
                                           if (ActionModule* m = Module())
                                               PrintSequenceList(m->Sequences());
                                       });
    // The item is hidden while a sequence runs, and also when there is no action module.
    frontpanel::keyboard::AttachUpdate(
        menuid::kMenuPrimarySetup, menuid::kItemPrimarySetupSeq, [](EMenuItem& item) {
            ActionModule* m = Module();
            item.SetVisibility(frontpanel::keyboard::ShownIf(m && !m->SequenceRunning()));
        });
    AttachPropertyMenu();
}

// The list's own hooks.

framework::RootObject* ActionList::CreateItem(bool first) {
    // Owns the step until it is handed to the browser, so a step whose edit is abandoned is
    // deleted.
    std::unique_ptr<BasicAction> step;
    if (first) {
        step.reset(ChooseStepType(*this));
    } else if (delayPending_) {
        // Cleared before the step is built, so a single DURATION step is offered for each gas
        // step.
        delayPending_ = false;
        step = std::make_unique<DelayAction>(origin::kLocal, 1.0f);
    }
    if (!step) return nullptr;
    step->SetOrigin(origin::kLocal);
    // A step that cannot be edited is inserted as it is. When the edit is left, the pending flag
    // goes too, or a DURATION step would be offered for a gas step that was never inserted.
    if (step->CanEdit() && !step->Edit(nullptr, kStepEditFlags)) {
        delayPending_ = false;
        return nullptr;
    }
    return step.release();
}

framework::RootObject* SequenceList::CreateItem(bool first) {
    // One insertion makes one sequence; the follow-up call ends the browser's insertion.
    if (!first) return nullptr;
    auto s = std::make_unique<Sequence>();
    // A free name and one standby step make the sequence complete even if the operator changes
    // nothing. The result of the property list is not looked at, so the sequence is inserted
    // either way.
    s->SetPrimaryName(FreeName());
    s->AddStep(new StandbyAction(origin::kLocal));
    uint32_t flags = kSequenceBrowseFlags;
    EditSequenceProperties(*s, this, flags);
    return s.release();
}

bool Sequence::Edit(framework::EditContext*, uint32_t flags) {
    // Outside EditSequenceList gDraft is null; a new name is then not checked for duplicates and
    // the progress mode cannot be edited.
    SequenceList* list = nullptr;
    {
        std::lock_guard<std::mutex> lock(gEditedMutex);
        list = gDraft;
    }
    return EditSequenceProperties(*this, list, flags);
}

// The list the EXECSEQ step chooses from: the one being edited.
SequenceList* EditedSequenceList() {
    std::lock_guard<std::mutex> lock(gEditedMutex);
    return gDraft;
}

} // namespace actions
