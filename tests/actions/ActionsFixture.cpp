/*
 * Builds the modules under the actions one on another, in a fresh temporary directory and on a
 * manual clock, and takes them down again with the users going before what they use. Tests then
 * act through Command() and Upload(), which parse text and hand the result to the action module.
 * Queued actions run on the thread that calls RunQueue(), as no task does it. What the actions
 * announce collects in announced_ under mutex_ until Announced() takes it.
 */
#include "ActionsFixture.h"

#include "actions/ActionPlant.h"
#include "actions/Actions.h"
#include "actions/SequenceList.h"
#include "flow/FlowModule.h"
#include "framework/Kernel.h"
#include "framework/KernelWaits.h"
#include "framework/ObjectFramework.h"
#include "frontpanel/messages/TextStrings.h"
#include "gas/EGasConc.h"
#include "gas/GasSources.h"
#include "gas/Gases.h"
#include "io/board/Board.h"
#include "io/map/IOMap.h"
#include "io/tables/Tables.h"
#include "platform/Clock.h"
#include "remote/NameResolvers.h"
#include "remote/TokenCodes.h"
#include "remote/TokenVocabulary.h"
#include "settings/Settings.h"
#include "settings/VariableTypes.h"
#include "status/StatusModule.h"
#include "storage/StorageModule.h"

#include <unistd.h>

namespace actionstest {

void ActionsTest::SetUp() {
    char pattern[] = "/tmp/n480-actions-XXXXXX";
    // mkdtemp writes the final name over the X's, so the pattern has to be a writable array. An
    // ASSERT that fails here ends SetUp only: googletest skips the test body but still calls
    // TearDown.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    previous_ = std::filesystem::current_path();
    // Relative paths now resolve inside the temporary directory; previous_ brings the old one back
    // in TearDown.
    std::filesystem::current_path(dir_);
    platform::ResetClockForTests();
    platform::UseManualClock();
    framework::InitObjectFramework(97);
    framework::kernel::InitKernel();
    // The board comes before the storage, which is given this device's lock.
    io::EPC_Device* cpu = io::board::CreateBoardDevice(board_, 0, 1, 100.0f);
    io::tables::RegisterTableClasses();
    storage::StorageOptions so;
    so.resourceFileName = N480_RESOURCE_IMAGE;
    storage::InitStorage(storage_, so, cpu->Lock());
    storage::FileSystem* fs = storage::FileSystemInstance();
    ASSERT_NE(fs, nullptr);
    settings::InitSetupVariables(variables_, fs);
    ASSERT_TRUE(frontpanel::messages::InitTextStrings(texts_, fs));
    status::InitStatusFlags(statusFlags_);
    status::CreateStatusFlags();
    gas::InitGases(gases_, fs);
    gas::RegisterGasCommands();
    io::map::BuildOptions io;
    io.fs = fs;
    io::map::BuildIO(io_, io);
    io::map::ApplyIOConfiguration();
    gas::SourceOptions src;
    src.fs = fs;
    src.map = io::map::Map();
    gas::InitGasSources(gasSources_, src);
    flow::FlowOptions fo;
    fo.fs = fs;
    fo.map = io::map::Map();
    flow::InitFlowControllers(flow_, fo);
    ASSERT_TRUE(remote::InitVocabulary(vocabulary_, *fs));
    actions::ActionsOptions ao;
    ao.fs = fs;
    ao.instrumentPlant = true;
    ao.announce = [this](const framework::EString& text) {
        std::lock_guard<std::mutex> lock(mutex_);
        announced_.push_back(text.Str());
    };
    actions::InitActions(actions_, ao);
    RunQueue(); // the start-up standby
    // Drops what start-up announced, so that a test sees its own announcements alone.
    Announced();
}

void ActionsTest::TearDown() {
    framework::kernel::StopKernel(0);
    actions::ShutdownActions(actions_);
    flow::ShutdownFlowControllers(flow_);
    gas::ShutdownGasSources(gasSources_);
    io::map::ShutdownIO(io_);
    gas::UnregisterGasCommands();
    gas::ShutdownGases(gases_);
    vocabulary_.Reset();
    status::ShutdownStatus(statusFlags_);
    variables_.Reset();
    frontpanel::messages::ShutdownTextStrings(texts_);
    storage::ShutdownStorage(storage_);
    board_.Reset();
    framework::kernel::ShutdownKernel();
    framework::kernel::detail::SetRunning(true);
    framework::ShutdownObjectFramework();
    platform::ResetClockForTests();
    // The process leaves the directory before it is removed.
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
}

actions::LineTokens ActionsTest::Tokens(std::vector<std::string> lines, bool multiLine) {
    return actions::LineTokens(std::move(lines), remote::Vocabulary(), &remote::Resolvers(),
                               multiLine);
}

// An action followed by further tokens counts as a failure: nothing is queued and `a` frees the
// action. On success release() hands the action over to the queue.
bool ActionsTest::Command(const std::string& line) {
    actions::LineTokens t = Tokens({line}, false);
    // The parser expects its first token to be current already.
    t.Next();
    actions::ParsedAction a =
        actions::ParseAction(t, actions::ActionContext::Command, false, actions::origin::kRemote);
    if (!a.action || t.Code() != remote::tok::kEndOfLine) return false;
    M().Submit(a.action.release(), false);
    RunQueue();
    return true;
}

std::string ActionsTest::Upload(const std::vector<std::string>& lines) {
    actions::LineTokens t = Tokens(lines);
    t.Next();
    actions::UploadResult r = actions::ParseUpload(t);
    Seqs().ApplyUpload(r, out);
    // Take() also empties the collector, so the next reply does not start with this one.
    return out.Take();
}

int ActionsTest::RunQueue() {
    int n = 0;
    // Runs until RunOne() reports nothing more to do, which includes actions queued by the ones
    // just run.
    while (M().RunOne(-1))
        ++n;
    return n;
}

std::string ActionsTest::Signal(const char* name) {
    io::IOChannel* c = io::map::Map()->Find(name);
    // An unknown name gives "?", so a wrong name shows up in the caller's comparison instead of
    // crashing on a null channel.
    return c ? c->Describe(0).Str() : std::string("?");
}

void ActionsTest::FillPort1(float ppm) {
    gas::GasSource* port1 = gas::Sources()->Find(gas::kPort1);
    ASSERT_NE(port1, nullptr);
    port1->SetConc(gas::EGasConc(ppm, actions::unitcode::kPPM, actions::gascode::kNO));
}

void ActionsTest::SetFloat(uint16_t id, float value) {
    auto* v = settings::Variables()->Find<settings::FloatVariable>(id);
    // A failed ASSERT returns from this helper only; the calling test carries on.
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(v->SetFloat(value));
}

std::vector<std::string> ActionsTest::Announced() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> a;
    // The swap hands over the list and empties it in one step under the lock, so each announcement
    // is returned once.
    a.swap(announced_);
    return a;
}

} // namespace actionstest
