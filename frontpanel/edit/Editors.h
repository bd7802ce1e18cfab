// The front panel's editors and prompts: each writes its line on row 0 from
// column 10 and reads the soft keys of the keyboard driver. Every editor
// returns false (nothing changed) when its activity ends unanswered.
#pragma once

#include "framework/EString.h"

#include <cstdint>

namespace frontpanel {

namespace keyboard {
class KeyboardDriver;
}

namespace edit {

class TextEditBox;
using keyboard::KeyboardDriver;

// The text `id` as the menus and editors show it (no name flags).
framework::EString Text(uint16_t id);
// A property line's label for its editor: the text before the ":" (the
// whole line when it has none).
framework::EString LabelOf(const framework::EString& line);

// "\e[0;10H\e[0K  %S" on the driver's console.
void showLine(KeyboardDriver& kb, const framework::EString& text);
void clearLine(KeyboardDriver& kb);

// The character editor loop over any edit box; the accepted text is
// written to `out`.
bool RunEditBox(KeyboardDriver& kb, TextEditBox& box, framework::EString& out);
bool editText(KeyboardDriver& kb, framework::EString& text, const framework::EString& label,
              int maxLength);
bool EditCharset(KeyboardDriver& kb, framework::EString& text, const framework::EString& label,
                 int maxLength, const framework::EString& charset);
// "%ld" of the value, the unit after a space, at most 8 characters.
bool editInteger(KeyboardDriver& kb, int32_t& value, int32_t low, int32_t high,
                 const framework::EString& label, const framework::EString& unit);

// The digit editor.
bool editNumber(KeyboardDriver& kb, float& value, float low, float high,
                const framework::EString& label, const framework::EString& unit, int decimals);
bool editIntegerDigits(KeyboardDriver& kb, int32_t& value, int32_t low, int32_t high,
                       const framework::EString& label, const framework::EString& unit);

// The bit-flag editor: one item per flag.
struct BitItem {
    uint32_t mask;
    uint16_t textId;  // with option kBitTextIds
    const char* text; // otherwise
};
constexpr uint32_t kBitTextIds = 0x01;
constexpr uint32_t kBitKeepOthers = 0x08;
bool editBits(KeyboardDriver& kb, const framework::EString& label, uint32_t& value,
              const BitItem* items, int count, uint32_t options);

bool editOnOff(KeyboardDriver& kb, bool& value, const framework::EString& label,
               const framework::EString& offText, const framework::EString& onText);
// Up to six characters of "0-9A-Z-", each on its key.
bool editCode(KeyboardDriver& kb, framework::EString& text, const framework::EString& label,
              int length);

namespace prompt {
constexpr uint32_t kBeep = 0x01;
constexpr uint32_t kClearKeys = 0x02;
constexpr uint32_t kWaitEnter = 0x04;
constexpr uint32_t kWaitExit = 0x08;
constexpr uint32_t kPause1s = 0x10;
constexpr uint32_t kPause2s = 0x20;
} // namespace prompt
// Returns the key that ended the wait, or 0.
int showPrompt(KeyboardDriver& kb, const framework::EString& text, uint32_t options);
int showPromptText(KeyboardDriver& kb, uint16_t textId, uint32_t options);

} // namespace edit

} // namespace frontpanel
