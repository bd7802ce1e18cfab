// CommPortProperties: which setup variables configure a remote port, read at
// use into the settings its protocol applies, and the handler that re-applies
// them whenever one of the variables changes.
#pragma once

#include "framework/NamedObject.h"
#include "remote/PortMode.h"

#include <cstdint>
#include <functional>

namespace remote {

namespace ports {

class CommPortProperties : public framework::NamedObject {
public:
    static constexpr uint16_t kClassId = 0xCE1B;
    static constexpr int kDefaultBaud = 9600;
    // The mode bits stored inverted (a stored 1 means the option is off).
    static constexpr uint16_t kInvertedBits = 0x0380;

    // Variable IDs of 0 mean "none". The three menu entries are visible.
    CommPortProperties(const char* name, uint16_t id, uint16_t modeVariable, uint16_t baudVariable,
                       uint16_t modemVariable);
    ~CommPortProperties() override;

    // The current values: mode 0 without a mode variable, 9600 baud without
    // a baud variable, an empty modem text without one.
    PortSettings Settings() const;
    uint16_t ModeVariable() const { return modeVariable_; }
    uint16_t BaudVariable() const { return baudVariable_; }
    uint16_t ModemVariable() const { return modemVariable_; }

    // Visibility of the mode, baud and modem-init menu entries.
    bool ShowsMode() const { return showMode_; }
    bool ShowsBaud() const { return showBaud_; }
    bool ShowsModem() const { return showModem_; }
    void SetVisibility(bool mode, bool baud, bool modem);

    // Installs `handler` as the change handler of each of the variables;
    // Detach removes it again (before the properties go).
    void Attach(std::function<void()> handler);
    void Detach();

    // The bits as the mode editor shows them, and back.
    static uint16_t EditorView(uint16_t stored) { return stored ^ kInvertedBits; }
    static uint16_t StoredFromEditor(uint16_t shown) { return shown ^ kInvertedBits; }

private:
    void Install(const std::function<void()>& handler);

    uint16_t modeVariable_;
    uint16_t baudVariable_;
    uint16_t modemVariable_;
    bool showMode_ = true;
    bool showBaud_ = true;
    bool showModem_ = true;
    bool attached_ = false;
};

} // namespace ports

} // namespace remote
