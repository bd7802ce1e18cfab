// The fixture of the command-family tests: a fresh start in an empty
// directory on the built resource database (storage, board, texts, setup
// variables, status flags, display messages with the start-up messages,
// the I/O map), one protocol on a scripted port with the families and the
// simulator commands registered, and the front-panel display window.
#pragma once

#include "RemoteTestSupport.h"

#include "frontpanel/display/EANSIDisplayWindow.h"
#include "frontpanel/messages/MessageModule.h"
#include "frontpanel/messages/TextStrings.h"
#include "io/board/Board.h"
#include "io/map/IOMap.h"
#include "io/serial/SerialChannel.h"
#include "remote/CommandTable.h"
#include "remote/NameResolvers.h"
#include "remote/VTRProtocol.h"
#include "remote/families/ConfigDescription.h"
#include "remote/families/Families.h"
#include "settings/Settings.h"
#include "status/StatusFlag.h"
#include "status/StatusModule.h"
#include "storage/StorageModule.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace remote::test {

class FamiliesTest : public ::testing::Test {
protected:
    framework::ModuleOwner<storage::StorageModule> storage_{storage::StorageSlot()};
    framework::ModuleOwner<frontpanel::messages::MessagesModule> messages_{
        frontpanel::messages::MessagesSlot()};
    framework::ModuleOwner<framework::NamedObjectList> configDescription_{ConfigDescriptionSlot()};
    io::map::IOOwners io_;
    status::StatusOwners statusFlags_;
    framework::ModuleOwner<frontpanel::messages::TextTable> texts_{
        frontpanel::messages::TextsSlot()};
    framework::ModuleOwner<io::EPC_Device> board_{io::board::BoardSlot()};
    framework::ModuleOwner<settings::SetupVariableList> variables_{settings::VariablesSlot()};
    static constexpr int32_t kId = 25;

    void SetUp() override;
    void TearDown() override;

    // Sends one line and runs one pass of the loop; the reply lines.
    std::vector<std::string> Send(const std::string& line);
    // The text after the reply prefix, checking the letter and the id.
    static std::string Body(const std::string& line, char letter);
    // The bodies of all lines of one reply, checking each prefix.
    std::vector<std::string> Bodies(const std::string& line, char letter);
    // The single reply body of a command (a failure when not one line).
    std::string One(const std::string& line, char letter);

    std::filesystem::path dir;
    std::filesystem::path previous;
    TokenVocabulary vocabulary;
    NameResolvers resolvers;
    CommandTable commands;
    frontpanel::EANSIDisplayWindow window{2, 40, 10};
    ScriptedDevice device;
    std::unique_ptr<io::SerialChannel> channel;
    std::unique_ptr<VTRProtocol> protocol;
    FamilyContext context;
    std::vector<uint16_t> postedKeys;
    std::atomic<bool> browsing{false};
};

} // namespace remote::test
