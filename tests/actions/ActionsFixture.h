// The fixture of the action tests: the modules the actions drive (storage
// with the built resources, settings, texts, status flags, gases, the I/O
// map, gas sources and flow controllers) and the actions module on them,
// without its tasks: each test runs the queue itself.
#pragma once

#include "actions/ActionModule.h"
#include "actions/Actions.h"
#include "actions/ScriptParser.h"
#include "flow/FlowModule.h"
#include "framework/TextOutput.h"
#include "frontpanel/messages/TextStrings.h"
#include "gas/GasSources.h"
#include "gas/Gases.h"
#include "io/board/Board.h"
#include "io/map/IOMap.h"
#include "remote/TokenVocabulary.h"
#include "settings/Settings.h"
#include "status/StatusFlag.h"
#include "status/StatusModule.h"
#include "storage/StorageModule.h"
#include "tests/support/CommandRegistries.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace actionstest {

class Collector : public framework::TextOutput {
public:
    int Write(const char* data, int length) override {
        std::lock_guard<std::mutex> lock(mutex_);
        text_.append(data, static_cast<size_t>(length));
        return length;
    }
    std::string Take() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::string t;
        t.swap(text_);
        return t;
    }

private:
    std::mutex mutex_;
    std::string text_;
};

class ActionsTest : public ::testing::Test {
protected:
    testsupport::CommandRegistries registries_; // first: goes last
    framework::ModuleOwner<storage::StorageModule> storage_{storage::StorageSlot()};
    actions::ActionsOwners actions_;
    framework::ModuleOwner<gas::GasSourcesModule> gasSources_{gas::GasSourcesSlot()};
    framework::ModuleOwner<gas::GasesModule> gases_{gas::GasesSlot()};
    framework::ModuleOwner<flow::MFControllerList> flow_{flow::ControllersSlot()};
    io::map::IOOwners io_;
    status::StatusOwners statusFlags_;
    framework::ModuleOwner<frontpanel::messages::TextTable> texts_{
        frontpanel::messages::TextsSlot()};
    framework::ModuleOwner<remote::TokenVocabulary> vocabulary_{remote::VocabularySlot()};
    framework::ModuleOwner<io::EPC_Device> board_{io::board::BoardSlot()};
    framework::ModuleOwner<settings::SetupVariableList> variables_{settings::VariablesSlot()};
    void SetUp() override;
    void TearDown() override;

    actions::ActionModule& M() { return *actions::Module(); }
    actions::SequenceList& Seqs() { return M().Sequences(); }
    // Tokens of the lines, with the instrument's vocabulary and names.
    actions::LineTokens Tokens(std::vector<std::string> lines, bool multiLine = true);
    // A C command line without the "C" (the handler's grammar); true when
    // an action was queued. The queue is then run.
    bool Command(const std::string& line);
    // An upload (its first token current) applied; the reply.
    std::string Upload(const std::vector<std::string>& lines);
    // Executes every queued action; the count.
    int RunQueue();
    std::string Signal(const char* name);
    // PORT1 holds `ppm` PPM of NO.
    void FillPort1(float ppm);
    void SetFloat(uint16_t id, float value);
    std::vector<std::string> Announced();

    Collector out;

private:
    std::filesystem::path dir_, previous_;
    std::mutex mutex_;
    std::vector<std::string> announced_;
};

} // namespace actionstest
