#include "frontpanel/edit/PanelServices.h"

#include "frontpanel/edit/Beeper.h"
#include "frontpanel/edit/Editors.h"
#include "frontpanel/keyboard/KeyboardModule.h"

namespace frontpanel {

namespace edit {

void PanelServices::SetLabel(int key, const framework::EString& text) {
    kb_.setLabel(key, text);
}

void PanelServices::SetLabelText(int key, uint16_t textId) {
    kb_.setLabel(key, textId);
}

void PanelServices::ClearLabels(int first, int last) {
    kb_.clearLabels(first, last);
}

void PanelServices::ShowLine(const framework::EString& text) {
    showLine(kb_, text);
}

int PanelServices::WaitKey(int timeoutMs) {
    const int key = kb_.waitKey(timeoutMs);
    return key == keyboard::KeyboardDriver::kEnded ? framework::panel::kEnded : key;
}

void PanelServices::Beep() {
    ::frontpanel::edit::Beep();
}

bool PanelServices::EditNumber(float& value, float low, float high, const framework::EString& label,
                               const framework::EString& unit, int decimals) {
    return editNumber(kb_, value, low, high, label, unit, decimals);
}

bool PanelServices::EditInteger(int32_t& value, int32_t low, int32_t high,
                                const framework::EString& label, const framework::EString& unit) {
    return editInteger(kb_, value, low, high, label, unit);
}

bool PanelServices::EditText(framework::EString& text, const framework::EString& label,
                             int maxLength, const framework::EString& charset) {
    return EditCharset(kb_, text, label, maxLength, charset);
}

bool PanelServices::EditOnOff(bool& value, const framework::EString& label,
                              const framework::EString& offText, const framework::EString& onText) {
    return editOnOff(kb_, value, label, offText, onText);
}

int PanelServices::Confirm(const framework::EString& prompt, bool allowCancel) {
    return keyboard::Confirm(prompt, allowCancel);
}

int PanelServices::ShowPrompt(const framework::EString& text, uint32_t options) {
    return showPrompt(kb_, text, options);
}

framework::TextOutput* PanelServices::Console() {
    return printer_;
}

} // namespace edit

} // namespace frontpanel
