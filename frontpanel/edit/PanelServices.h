// The front panel's keys, line and editors for the lower layers (the
// framework's list browser, setup variables, I/O channels, the simulator
// panel), over the keyboard driver and the editors of this module.
#pragma once

#include "framework/FrontPanel.h"

namespace keyboard {
class KeyboardDriver;
}

namespace edit {

class PanelServices : public panel::Services {
public:
    // `printer` takes what the browser prints (the debug and audit console
    // channel); none drops it.
    explicit PanelServices(keyboard::KeyboardDriver& driver, TextOutput* printer = nullptr)
        : kb_(driver), printer_(printer) {}

    void SetLabel(int key, const EString& text) override;
    void SetLabelText(int key, uint16_t textId) override;
    void ClearLabels(int first, int last) override;
    void ShowLine(const EString& text) override;
    int WaitKey(int timeoutMs) override;
    void Beep() override;
    bool EditNumber(float& value, float low, float high, const EString& label, const EString& unit,
                    int decimals) override;
    bool EditInteger(int32_t& value, int32_t low, int32_t high, const EString& label,
                     const EString& unit) override;
    bool EditText(EString& text, const EString& label, int maxLength,
                  const EString& charset) override;
    bool EditOnOff(bool& value, const EString& label, const EString& offText,
                   const EString& onText) override;
    int Confirm(const EString& prompt, bool allowCancel) override;
    int ShowPrompt(const EString& text, uint32_t options) override;
    TextOutput* Console() override;

private:
    keyboard::KeyboardDriver& kb_;
    TextOutput* printer_;
};

} // namespace edit
