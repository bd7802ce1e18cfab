// FrontPanel: the front panel's keys, line and editors as the lower layers
// reach them (list browser, text and date entry, setup variables, I/O
// channels, the simulator panel). The front-panel module installs the one
// implementation at start-up; without it every edit is refused.
#pragma once

#include "framework/EString.h"
#include "framework/ModuleSlot.h"

#include <cstdint>

namespace framework {

class TextOutput;

namespace panel {

// WaitKey results besides a key index.
constexpr int kNoKey = -1; // time-out
constexpr int kEnded = -2; // the activity ended (aborted, or the run stops)
constexpr int kKeyCount = 8;

// Soft keys of the list browser and the editors.
constexpr int kEnterKey = 6;
constexpr int kExitKey = 7;

class Services {
public:
    virtual ~Services() = default;

    // Labels key `key` for the calling activity (an empty text clears it).
    virtual void SetLabel(int key, const EString& text) = 0;
    virtual void SetLabelText(int key, uint16_t textId) = 0;
    virtual void ClearLabels(int first, int last) = 0;
    // Row 0 from column 10: "\e[0;10H\e[0K  %S".
    virtual void ShowLine(const EString& text) = 0;
    // A key index, kNoKey on time-out (0 waits without limit) or kEnded.
    virtual int WaitKey(int timeoutMs) = 0;
    virtual void Beep() = 0;
    // The digit editor (decimals 0 to 6).
    virtual bool EditNumber(float& value, float low, float high, const EString& label,
                            const EString& unit, int decimals) = 0;
    // The integer character editor.
    virtual bool EditInteger(int32_t& value, int32_t low, int32_t high, const EString& label,
                             const EString& unit) = 0;
    // The text editor; an empty charset allows every printable character,
    // maxLength 0 is unlimited.
    virtual bool EditText(EString& text, const EString& label, int maxLength,
                          const EString& charset) = 0;
    virtual bool EditOnOff(bool& value, const EString& label, const EString& offText,
                           const EString& onText) = 0;
    // 100 yes, 101 no, 102 cancel.
    virtual int Confirm(const EString& prompt, bool allowCancel) = 0;
    virtual int ShowPrompt(const EString& text, uint32_t options) = 0;
    // Where the browser's PRNT key prints (the debug and audit console
    // channel); null when there is none.
    virtual TextOutput* Console() = 0;
};

// Where the front panel's services are installed (by their owner, the
// program's assembly or a test); Get() is null without them.
ModuleSlot<Services>& ServicesSlot();
Services* Get();

} // namespace panel

} // namespace framework
