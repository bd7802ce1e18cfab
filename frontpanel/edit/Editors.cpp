/*
 * Runs the soft-key editors and prompts as loops that block the calling task. Each pass of an
 * editor draws the labels and the line, waits for a key and applies it to a working copy. The
 * caller's value is written only after ENTR; EXIT or an ended activity returns false and leaves it
 * as it was. Text, charset and integer editing share RunEditBox, while editNumber works on a
 * DigitEntry.
 */
#include "frontpanel/edit/Editors.h"

#include "framework/Format.h"
#include "framework/Kernel.h"
#include "framework/TextLookup.h"
#include "framework/TextOutput.h"
#include "frontpanel/edit/Beeper.h"
#include "frontpanel/edit/DigitEntry.h"
#include "frontpanel/edit/TextEditBox.h"
#include "frontpanel/keyboard/KeyboardDriver.h"
#include "ids/TextStrings.h"

#include <cmath>

namespace frontpanel {

namespace edit {
namespace {

constexpr int kWaitMs = 1000;
constexpr int kEnterKey = 6;
constexpr int kExitKey = 7;
constexpr int kIntegerMaxLength = 8;
constexpr int kCodeKeys = 6;

namespace text = ::ids::text;

bool Ended(int key) {
    return key == KeyboardDriver::kEnded;
}

// EXIT after changes beeps; an ended activity cancels silently.
bool Cancel(int key, bool changed) {
    if (key == kExitKey && changed) Beep();
    return false;
}

} // namespace

framework::EString Text(uint16_t id) {
    return framework::LookupText(id, 0);
}

// Keeps what stands before the first colon, so "Speed: 10" gives "Speed"; a line without a colon
// comes back whole.
framework::EString LabelOf(const framework::EString& line) {
    const int colon = line.FindFirst(':');
    return colon < 0 ? line : line.Left(colon);
}

// Moves the cursor, erases to the end of the line and writes the text two spaces in. The line is
// passed as an argument and not as the format, so a percent sign in it is harmless. Without a
// console nothing is drawn.
void showLine(KeyboardDriver& kb, const framework::EString& line) {
    if (framework::TextOutput* c = kb.Console())
        c->WriteText(framework::FormatString("\x1b[0;10H\x1b[0K  %S", line));
}

void clearLine(KeyboardDriver& kb) {
    if (framework::TextOutput* c = kb.Console())
        c->WriteText(framework::EString("\x1b[0;10H\x1b[0K"));
}

// Each key is tested against the same condition that showed its label, so pressing an unlabelled
// key does nothing. A wait that returns no usable key just leads to another pass, which redraws
// the line and labels.
bool RunEditBox(KeyboardDriver& kb, TextEditBox& box, framework::EString& out) {
    // Set by every edit and never cleared, so EXIT beeps even if the text has been changed back to
    // what it was.
    bool changed = false;
    for (;;) {
        box.adjustWindow();
        showLine(kb, box.Describe(0x0200));
        kb.SetLabelIf(0, text::kPrevChar, box.canMoveLeft());
        kb.SetLabelIf(1, text::kNextChar, box.canMoveRight());
        kb.SetLabelIf(2, text::kIns, box.canInsert());
        kb.SetLabelIf(3, text::kDel, box.canDelete());
        // Key 4 carries the character at the cursor, which is read only when canCycle allows it.
        kb.SetLabelIf(4,
                      box.canCycle() ? framework::EString(box.Text().CharAt(box.Cursor()))
                                     : framework::EString(),
                      box.canCycle());
        kb.clearLabel(5);
        kb.SetLabelIf(kEnterKey, text::kEnter, box.canAccept());
        kb.setLabel(kExitKey, text::kExit);
        const int key = kb.waitKey(kWaitMs);
        if (key == 0 && box.canMoveLeft()) {
            box.moveLeft();
        } else if (key == 1 && box.canMoveRight()) {
            box.moveRight();
        } else if (key == 2 && box.canInsert()) {
            box.insertChar();
            changed = true;
        } else if (key == 3 && box.canDelete()) {
            box.deleteChar();
            changed = true;
        } else if (key == 4 && box.canCycle()) {
            box.cycleChar();
            changed = true;
        } else if (key == kEnterKey && box.canAccept()) {
            // The editors pass the caller's own string as `out`, so this assignment must stay the
            // only one for a cancelled edit to leave it alone.
            out = box.Text();
            return true;
        } else if (key == kExitKey || Ended(key)) {
            return Cancel(key, changed);
        }
    }
}

bool editText(KeyboardDriver& kb, framework::EString& value, const framework::EString& label,
              int maxLength) {
    TextEditBox box(value, label, maxLength);
    return RunEditBox(kb, box, value);
}

bool EditCharset(KeyboardDriver& kb, framework::EString& value, const framework::EString& label,
                 int maxLength, const framework::EString& charset) {
    // With no characters to choose from, the plain text box takes over.
    if (charset.IsEmpty()) return editText(kb, value, label, maxLength);
    CharsetEditBox box(value, label, maxLength, charset);
    return RunEditBox(kb, box, value);
}

bool editInteger(KeyboardDriver& kb, int32_t& value, int32_t low, int32_t high,
                 const framework::EString& label, const framework::EString& unit) {
    IntegerEditBox box(framework::FormatString("%ld", value), label, kIntegerMaxLength, unit, low,
                       high);
    // The text goes to a local string first, so the caller's number is touched only by
    // ParseInteger, after ENTR. Its result decides whether the edit counts as accepted.
    framework::EString out;
    if (!RunEditBox(kb, box, out)) return false;
    return IntegerEditBox::ParseInteger(out, value);
}

bool editNumber(KeyboardDriver& kb, float& value, float low, float high,
                const framework::EString& label, const framework::EString& unit, int decimals) {
    DigitEntry entry(value, low, high, decimals);
    for (;;) {
        // Step rebuilds these labels, so they are drawn afresh on each pass. Key positions beyond
        // the number's characters are cleared, which also removes labels a previous screen left
        // there.
        const auto& keys = entry.Keys();
        for (int k = 0; k < DigitEntry::kMaxKeys; ++k)
            k < static_cast<int>(keys.size()) ? kb.setLabel(k, keys[static_cast<size_t>(k)])
                                              : kb.clearLabel(k);
        kb.SetLabelIf(kEnterKey, text::kEnter, entry.canAccept());
        kb.setLabel(kExitKey, text::kExit);
        // The line shows the plain number while the keys keep the leading zeros: keys 0, 1, 2, .3
        // and 4 go with "12.34".
        showLine(kb, framework::FormatString("%S:%0.*f %S", label, entry.Decimals(), entry.Value(),
                                             unit));
        const int key = kb.waitKey(kWaitMs);
        // DigitEntry makes at most six keys, 0 to 5, so a digit key can never be taken for ENTR at
        // 6 or EXIT at 7.
        if (key >= 0 && key < static_cast<int>(keys.size())) {
            entry.Step(key);
        } else if (key == kEnterKey && entry.canAccept()) {
            value = entry.Value();
            return true;
        } else if (key == kExitKey || Ended(key)) {
            return Cancel(key, entry.Changed());
        }
    }
}

// Going through float loses nothing in the result: six keys reach 999999 at most, and float holds
// whole numbers exactly up to 16777216. A value with too many digits starts from 0, and ENTR is
// then refused until a key has been stepped.
bool editIntegerDigits(KeyboardDriver& kb, int32_t& value, int32_t low, int32_t high,
                       const framework::EString& label, const framework::EString& unit) {
    float v = static_cast<float>(value);
    if (!editNumber(kb, v, static_cast<float>(low), static_cast<float>(high), label, unit, 0))
        return false;
    value = static_cast<int32_t>(std::lround(v));
    return true;
}

// Shows one item at a time: keys 0 and 1 move through the list, stopping at its ends, and key 2
// flips the item's mask. Changes to several items gather in `bits` and are stored together on
// ENTR.
bool editBits(KeyboardDriver& kb, const framework::EString& label, uint32_t& value,
              const BitItem* items, int count, uint32_t options) {
    if (!items || count <= 0) return false;
    const framework::EString shown = label.IsEmpty() ? framework::EString() : label + " ";
    uint32_t bits = value;
    bool changed = false;
    int k = 0;
    // The loop never sets labels between the toggle key and ENTR, so clearing them once before it
    // is enough.
    kb.clearLabels(3, 5);
    for (;;) {
        const BitItem& item = items[k];
        const bool on = (bits & item.mask) != 0;
        kb.SetLabelIf(0, text::kPrev, k > 0);
        kb.SetLabelIf(1, text::kNext, k < count - 1);
        kb.setLabel(2, on ? text::kOn : text::kOffBits);
        kb.setLabel(kEnterKey, text::kEnter);
        kb.setLabel(kExitKey, text::kExit);
        // The option decides for the whole list whether names come from text ids or from the
        // items' own strings; a null string shows as an empty name.
        const framework::EString name = (options & kBitTextIds)
                                            ? framework::LookupText(item.textId, 0)
                                            : framework::EString(item.text ? item.text : "");
        showLine(kb,
                 shown + name + ":" + framework::LookupText(on ? text::kOn : text::kOffBits, 0));
        const int key = kb.waitKey(kWaitMs);
        if (key == 0 && k > 0) {
            --k;
        } else if (key == 1 && k < count - 1) {
            ++k;
        } else if (key == 2) {
            bits ^= item.mask;
            changed = true;
        } else if (key == kEnterKey) {
            // Without kBitKeepOthers, bits that belong to no item are dropped: with the masks 1
            // and 4, a value of 15 is stored as 5. With the option it stays 15.
            if (!(options & kBitKeepOthers)) {
                uint32_t all = 0;
                for (int i = 0; i < count; ++i)
                    all |= items[i].mask;
                bits &= all;
            }
            value = bits;
            return true;
        } else if (key == kExitKey || Ended(key)) {
            return Cancel(key, changed);
        }
    }
}

bool editOnOff(KeyboardDriver& kb, bool& value, const framework::EString& label,
               const framework::EString& offText, const framework::EString& onText) {
    // The line adds its own colon before the state, so one in the label, and whatever follows it,
    // is cut off first.
    const int colon = label.FindChar(0, ':');
    const framework::EString head = colon < 0 ? label : label.Left(colon);
    bool state = value;
    bool toggled = false;
    kb.clearLabels(1, 5);
    for (;;) {
        const framework::EString& shown = state ? onText : offText;
        kb.setLabel(0, shown);
        kb.setLabel(kEnterKey, text::kEnter);
        kb.setLabel(kExitKey, text::kExit);
        showLine(kb, head + ":" + shown);
        const int key = kb.waitKey(kWaitMs);
        if (key == 0) {
            state = !state;
            // Flips with the state instead of staying set, so two presses bring back the original
            // and EXIT is then silent.
            toggled = !toggled;
        } else if (key == kEnterKey) {
            value = state;
            return true;
        } else if (key == kExitKey || Ended(key)) {
            return Cancel(key, toggled);
        }
    }
}

// Edits a code of up to six characters, one per key, each key stepping through the list in
// kCodeChars. '-' marks an unused place, and the accepted code ends before the first one.
bool editCode(KeyboardDriver& kb, framework::EString& code, const framework::EString& label,
              int length) {
    // A length outside 1 to 6 becomes 6, as there are only six keys in front of ENTR.
    if (length < 1 || length > kCodeKeys) length = kCodeKeys;
    framework::EString chars = framework::LookupText(text::kCodeChars, 0);
    chars.SetCaseSensitive(true);
    framework::EString work = code.Left(length);
    // A character that is not in the list is replaced by '0', so each place starts from something
    // the keys can step.
    for (int i = 0; i < work.Length(); ++i)
        if (chars.FindChar(0, work.CharAt(i)) < 0) {
            work.Delete(i, 1);
            work.InsertChars(i, '0', 1);
        }
    // A shorter code is filled up to the full length: "12" with a length of 4 becomes "12--".
    while (work.Length() < length)
        work += '-';
    bool changed = false;
    for (;;) {
        for (int k = 0; k < kCodeKeys; ++k)
            kb.SetLabelIf(k, framework::EString(work.CharAt(k)), k < length);
        // A code whose first place is '-' would be cut to nothing, so ENTR is withheld and an
        // empty code cannot be accepted.
        kb.SetLabelIf(kEnterKey, text::kEnter, work.CharAt(0) != '-');
        kb.setLabel(kExitKey, text::kExit);
        showLine(kb, label + ":" + work);
        const int key = kb.waitKey(kWaitMs);
        if (key >= 0 && key < length) {
            const int at = chars.FindChar(0, work.CharAt(key));
            // A character missing from the list and the last one in it both step to '0'; the
            // others move to their right-hand neighbour.
            const char next = at < 0 || at + 1 >= chars.Length() ? '0' : chars.CharAt(at + 1);
            work.Delete(key, 1);
            work.InsertChars(key, next, 1);
            changed = true;
        } else if (key == kEnterKey && work.CharAt(0) != '-') {
            // Whatever follows the first dash is lost: "12-4" is accepted as "12".
            const int dash = work.FindChar(0, '-');
            code = dash < 0 ? work : work.Left(dash);
            return true;
        } else if (key == kExitKey || Ended(key)) {
            return Cancel(key, changed);
        }
    }
}

// Returns the key that answered, 6 for ENTR or 7 for EXIT, and 0 when no key was asked for or the
// activity ended.
int showPrompt(KeyboardDriver& kb, const framework::EString& line, uint32_t options) {
    showLine(kb, line);
    const uint32_t wait = options & (prompt::kWaitEnter | prompt::kWaitExit);
    // Waiting clears the old labels even without kClearKeys, so that only the keys that can answer
    // are labelled.
    if (options & (prompt::kClearKeys | wait)) kb.clearAllLabels();
    if (options & prompt::kBeep) Beep();
    if (wait) {
        if (options & prompt::kWaitEnter) kb.setLabel(kEnterKey, text::kEnter);
        if (options & prompt::kWaitExit) kb.setLabel(kExitKey, text::kExit);
        for (;;) {
            // A key that was not asked for is ignored and the wait goes on.
            const int key = kb.waitKey(0);
            if (Ended(key)) return 0; // no one can answer any more
            if ((key == kEnterKey && (options & prompt::kWaitEnter)) ||
                (key == kExitKey && (options & prompt::kWaitExit)))
                return key;
        }
    }
    // Reached only when no key is awaited, since the loop above leaves by returning. If both pause
    // options are set, the one-second pause wins.
    if (options & prompt::kPause1s)
        framework::kernel::Sleep(1000);
    else if (options & prompt::kPause2s)
        framework::kernel::Sleep(2000);
    return 0;
}

int showPromptText(KeyboardDriver& kb, uint16_t textId, uint32_t options) {
    return showPrompt(kb, framework::LookupText(textId, 0), options);
}

} // namespace edit

} // namespace frontpanel
