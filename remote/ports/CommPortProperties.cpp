/*
 * Turns up to three setup variables into the settings of one port and watches them for changes.
 * The object stores just the variable IDs and looks the variables up at each call, so Settings
 * reflects their values at that moment. Attach and Detach share Install, which sets or clears the
 * handler on each variable in use.
 */
#include "remote/ports/CommPortProperties.h"

#include "settings/Settings.h"
#include "settings/SetupVariableList.h"
#include "settings/VariableTypes.h"

#include <cstdlib>

namespace remote {

namespace ports {

CommPortProperties::CommPortProperties(const char* name, uint16_t id, uint16_t modeVariable,
                                       uint16_t baudVariable, uint16_t modemVariable)
    : framework::NamedObject(name, id), modeVariable_(modeVariable), baudVariable_(baudVariable),
      modemVariable_(modemVariable) {
    SetClassId(kClassId);
}

CommPortProperties::~CommPortProperties() {
    Detach();
}

PortSettings CommPortProperties::Settings() const {
    PortSettings s;
    settings::SetupVariableList* vars = settings::Variables();
    if (!vars) return s;
    if (auto* m = vars->Find<settings::IntegerVariable>(modeVariable_))
        s.mode = static_cast<uint16_t>(m->Value());
    if (auto* b = vars->Find<settings::EnumVariable>(baudVariable_)) {
        // The rate is read from the selected entry's text: "19200" gives 19200. Text without a
        // leading number gives 0, and the default rate stays.
        const int baud = std::atoi(b->SelectedName(0x0001).c_str());
        if (baud > 0) s.baud = baud;
    }
    if (auto* t = vars->Find<settings::StringVariable>(modemVariable_)) s.modemInit = t->Value();
    return s;
}

void CommPortProperties::SetVisibility(bool mode, bool baud, bool modem) {
    showMode_ = mode;
    showBaud_ = baud;
    showModem_ = modem;
}

void CommPortProperties::Install(const std::function<void()>& handler) {
    settings::SetupVariableList* vars = settings::Variables();
    if (!vars) return;
    for (uint16_t id : {modeVariable_, baudVariable_, modemVariable_})
        if (id != 0) vars->AttachHandler(id, handler);
}

void CommPortProperties::Attach(std::function<void()> handler) {
    Install(handler);
    attached_ = true;
}

void CommPortProperties::Detach() {
    // Without an own Attach nothing is cleared, so handlers that others put on these variables
    // survive.
    if (!attached_) return;
    // An empty function takes the place of the handler.
    Install(nullptr);
    attached_ = false;
}

} // namespace ports

} // namespace remote
