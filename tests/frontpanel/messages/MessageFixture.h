// The fixture of the message tests: framework, kernel, setup variables,
// status flags, text strings and display messages built from their resource
// sources, drawn on a display window; it stands in for the boot.
#pragma once

#include "framework/TextOutput.h"
#include "frontpanel/display/EANSIDisplayWindow.h"
#include "frontpanel/messages/MessageModule.h"
#include "frontpanel/messages/TextStrings.h"
#include "settings/Settings.h"
#include "status/StatusFlag.h"
#include "status/StatusModule.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace frontpanel::messages::test {

// The stored list of a resource source in resources/.
std::vector<uint8_t> BuiltSection(const char* file);

// Collects what is written (a remote port).
class Collector : public framework::TextOutput {
public:
    int Write(const char* data, int length) override;
    std::string Text();
    std::vector<std::string> Lines(); // without CR LF

private:
    std::mutex mutex_;
    std::string text_;
};

class MessageTest : public ::testing::Test {
protected:
    framework::ModuleOwner<frontpanel::messages::MessagesModule> messages_{
        frontpanel::messages::MessagesSlot()};
    status::StatusOwners statusFlags_;
    framework::ModuleOwner<frontpanel::messages::TextTable> texts_{
        frontpanel::messages::TextsSlot()};
    framework::ModuleOwner<settings::SetupVariableList> variables_{settings::VariablesSlot()};
    void SetUp() override;
    void TearDown() override;

    // Boot steps 2, 3, 7, 8, 16 and 26 and the start-up messages.
    void Boot(bool dataInitialised, bool configInitialised);
    // The characters of row 0 (50 columns) or row 1 (40 columns).
    std::string Row(int row) const;
    int Foreground(int row, int column) const;
    int Background(int row, int column) const;
    // W or T LIST with the options, as the remote lines.
    std::vector<std::string> List(uint32_t options, uint32_t mask = 0);
    AppMessageDisplayManager& Manager() { return *MessageManager(); }
    DisplayMessage* Msg(const char* name) {
        return Manager().FindMessage(framework::EString(name));
    }

    EANSIDisplayWindow window{2, 40, 10};
};

} // namespace frontpanel::messages::test
