// The front panel's keys, line and editors for the lower layers (the
// framework's list browser, setup variables, I/O channels, the simulator
// panel), over the keyboard driver and the editors of this module.
#pragma once

#include "framework/FrontPanel.h"

namespace frontpanel {

namespace keyboard {
class KeyboardDriver;
}

namespace edit {

class PanelServices : public framework::panel::Services {
public:
    // `printer` takes what the browser prints (the debug and audit console
    // channel); none drops it.
    explicit PanelServices(keyboard::KeyboardDriver& driver,
                           framework::TextOutput* printer = nullptr)
        : kb_(driver), printer_(printer) {}

    void SetLabel(int key, const framework::EString& text) override;
    void SetLabelText(int key, uint16_t textId) override;
    void ClearLabels(int first, int last) override;
    void ShowLine(const framework::EString& text) override;
    int WaitKey(int timeoutMs) override;
    void Beep() override;
    bool EditNumber(float& value, float low, float high, const framework::EString& label,
                    const framework::EString& unit, int decimals) override;
    bool EditInteger(int32_t& value, int32_t low, int32_t high, const framework::EString& label,
                     const framework::EString& unit) override;
    bool EditText(framework::EString& text, const framework::EString& label, int maxLength,
                  const framework::EString& charset) override;
    bool EditOnOff(bool& value, const framework::EString& label, const framework::EString& offText,
                   const framework::EString& onText) override;
    int Confirm(const framework::EString& prompt, bool allowCancel) override;
    int ShowPrompt(const framework::EString& text, uint32_t options) override;
    framework::TextOutput* Console() override;

private:
    keyboard::KeyboardDriver& kb_;
    framework::TextOutput* printer_;
};

} // namespace edit

} // namespace frontpanel
