// The front-panel edits of the setup variables, on the panel's keys and
// editors.
#include "settings/VariableTypes.h"

#include "framework/EditContext.h"
#include "framework/FrontPanel.h"
#include "framework/TextLookup.h"
#include "ids/TextStrings.h"

#include <cmath>

namespace settings {
namespace {

constexpr int kWaitMs = 1000;
constexpr int kChoiceKeys = 6;
constexpr int kChoiceLabelWidth = 5;

// The context's label takes precedence; a null context or one without a label falls back to the
// variable's name.
framework::EString PromptOf(const framework::EditContext* context, const framework::NamedObject& v,
                            uint32_t flags) {
    return context && context->HasLabel() ? context->Label() : v.Name(flags);
}

void EnterExit(framework::panel::Services& p) {
    p.SetLabelText(framework::panel::kEnterKey, ids::text::kEnter);
    p.SetLabelText(framework::panel::kExitKey, ids::text::kExit);
}

int32_t RoundHalfAway(float v) {
    return static_cast<int32_t>(v < 0 ? std::ceil(v - 0.5f) : std::floor(v + 0.5f));
}

} // namespace

// Works on a local copy: key 0, labelled with the text now shown, flips it, and only ENTER stores
// it. ENTER returns true even if the value is the same as before. Results not handled below just
// redraw and wait again.
bool BooleanVariable::Edit(framework::EditContext* context, uint32_t flags) {
    framework::panel::Services* p = framework::panel::Get();
    if (!p) return false;
    const framework::EString prompt = PromptOf(context, *this, flags);
    const bool start = Value();
    bool shown = start;
    for (;;) {
        const framework::EString& text = shown ? trueText_ : falseText_;
        p->SetLabel(0, text);
        p->ClearLabels(1, 5);
        EnterExit(*p);
        p->ShowLine(prompt + ":" + text);
        const int key = p->WaitKey(kWaitMs);
        if (key == 0) {
            shown = !shown;
        } else if (key == framework::panel::kEnterKey) {
            SetBool(shown);
            return true;
        } else if (key == framework::panel::kExitKey || key == framework::panel::kEnded) {
            // The beep tells the user that EXIT dropped a change. Flipping twice returns to the
            // start value, so EXIT is then silent, as is the end of the panel session.
            if (key == framework::panel::kExitKey && shown != start) p->Beep();
            return false;
        }
    }
}

bool IntegerVariable::Edit(framework::EditContext* context, uint32_t flags) {
    framework::panel::Services* p = framework::panel::Get();
    if (!p) return false;
    float v = static_cast<float>(Value());
    if (!p->EditNumber(v, static_cast<float>(low_), static_cast<float>(high_),
                       PromptOf(context, *this, flags), units_, 0))
        return false;
    // The number editor works in float, so the entry is rounded back to an integer. SetInt checks
    // the limits again, and its refusal becomes the result.
    return SetInt(RoundHalfAway(v));
}

bool FloatVariable::Edit(framework::EditContext* context, uint32_t flags) {
    framework::panel::Services* p = framework::panel::Get();
    if (!p) return false;
    // The editor changes this copy, so a cancelled entry leaves the variable untouched.
    float v = Value();
    if (!p->EditNumber(v, low_, high_, PromptOf(context, *this, flags), units_, precision_))
        return false;
    return SetFloat(v);
}

// The value, then the warning low and high levels, each its own entry.
bool FloatWarnVariable::Edit(framework::EditContext* context, uint32_t flags) {
    framework::panel::Services* p = framework::panel::Get();
    if (!p) return false;
    const framework::EString prompt = PromptOf(context, *this, flags);
    // The qualified call runs the plain float entry for the value itself. Its result does not end
    // the edit: both warning levels are still offered after a cancelled value.
    bool any = FloatVariable::Edit(context, flags);
    float low = WarnLow();
    // The editor is given the value's own limits, while the setter also checks the order of the
    // band, so a completed entry can still be refused. The setter stands before `|| any` because
    // the short circuit would otherwise skip it once an earlier entry had succeeded.
    if (p->EditNumber(low, Low(), High(), prompt + framework::LookupText(ids::text::kLowSuffix, 0),
                      Units(), Precision()))
        any = SetWarnLow(low) || any;
    float high = WarnHigh();
    if (p->EditNumber(high, Low(), High(),
                      prompt + framework::LookupText(ids::text::kHighSuffix, 0), Units(),
                      Precision()))
        any = SetWarnHigh(high) || any;
    // True when at least one of the three entries was stored.
    return any;
}

// Up to six short choices sit on their own keys; more or longer ones are
// stepped with PREV and NEXT.
bool EnumVariable::Edit(framework::EditContext* context, uint32_t flags) {
    framework::panel::Services* p = framework::panel::Get();
    // With no choices there is nothing to show, and the indexing by `shown` below needs at least
    // one.
    if (!p || choices_.Count() == 0) return false;
    const framework::EString prompt = PromptOf(context, *this, flags);
    std::vector<framework::NamedObject*> choices;
    for (framework::NamedObject* c : choices_.Members<framework::NamedObject>())
        choices.push_back(c);
    const int n = static_cast<int>(choices.size());
    // Six choices of at most 5 characters get a key each; a seventh choice, or one of 6
    // characters, switches the whole edit to PREV and NEXT.
    const bool onKeys = n <= kChoiceKeys && longest_ <= kChoiceLabelWidth;
    // Stays at the first choice when the selected ID matches none of them.
    int start = 0;
    for (int i = 0; i < n; ++i)
        if (choices[static_cast<size_t>(i)]->Id() == SelectedId()) start = i;
    int shown = start;
    for (;;) {
        if (onKeys) {
            // Keys beyond the last choice are cleared: with 4 choices, keys 4 and 5 go blank.
            for (int k = 0; k < kChoiceKeys; ++k)
                k < n ? p->SetLabel(k, choices[static_cast<size_t>(k)]->Name(flags))
                      : p->ClearLabels(k, k);
        } else {
            // PREV is blank on the first choice and NEXT on the last. The key tests below use the
            // same conditions, so a blank key does nothing and `shown` stays within 0 to n - 1.
            shown > 0 ? p->SetLabelText(0, ids::text::kPrev) : p->ClearLabels(0, 0);
            shown < n - 1 ? p->SetLabelText(1, ids::text::kNext) : p->ClearLabels(1, 1);
            p->ClearLabels(2, 5);
        }
        EnterExit(*p);
        p->ShowLine(prompt + ":" + choices[static_cast<size_t>(shown)]->Name(flags));
        const int key = p->WaitKey(kWaitMs);
        // The lower bound keeps a negative key result from being used as an index. A choice key
        // only moves the selection shown; ENTER is still needed to store it.
        if (onKeys && key >= 0 && key < n) {
            shown = key;
        } else if (!onKeys && key == 0 && shown > 0) {
            --shown;
        } else if (!onKeys && key == 1 && shown < n - 1) {
            ++shown;
        } else if (key == framework::panel::kEnterKey) {
            // Passes the choice's ID, not its position, because the ID is the value the variable
            // keeps.
            return SelectPairById(choices[static_cast<size_t>(shown)]->Id());
        } else if (key == framework::panel::kExitKey || key == framework::panel::kEnded) {
            if (key == framework::panel::kExitKey && shown != start) p->Beep();
            return false;
        }
    }
}

bool StringVariable::Edit(framework::EditContext* context, uint32_t flags) {
    framework::panel::Services* p = framework::panel::Get();
    if (!p) return false;
    framework::EString text = Value();
    // The editor gets the same maximum length and character set that SetString enforces, and it
    // edits a copy, so cancelling keeps the old text.
    if (!p->EditText(text, PromptOf(context, *this, flags), maxLength_, Charset())) return false;
    return SetString(text);
}

} // namespace settings
