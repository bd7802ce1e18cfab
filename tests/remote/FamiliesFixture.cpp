/*
 * Brings up a whole instrument in a temporary directory, puts one protocol on a scripted port in
 * front of it, and takes it all down again after each test. SetUp starts the lower layers first,
 * then fills the command and resolver tables, and makes the channel and protocol last. A test's
 * line goes through Send, which runs a single protocol pass on the calling thread and collects the
 * replies; Bodies and One build on it to strip and check the reply prefixes. TearDown also
 * restores process-wide state: the clock, the kernel's running flag and the working directory.
 */
#include "FamiliesFixture.h"

#include "framework/Kernel.h"
#include "framework/KernelWaits.h"
#include "framework/ObjectFramework.h"
#include "frontpanel/messages/MessageCommands.h"
#include "frontpanel/messages/MessageModule.h"
#include "frontpanel/mirror/PanelMirror.h"
#include "io/board/Board.h"
#include "io/map/IOMap.h"
#include "io/tables/Tables.h"
#include "platform/Clock.h"
#include "remote/SimulatorRouting.h"
#include "remote/families/ConfigDescription.h"
#include "settings/Settings.h"
#include "settings/VariableIds.h"
#include "settings/VariableTypes.h"
#include "status/StatusModule.h"
#include "status/StatusOutputs.h"
#include "storage/StorageModule.h"

#include <regex>
#include <unistd.h>

namespace remote::test {

namespace fs = std::filesystem;

void FamiliesTest::SetUp() {
    // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array.
    char pattern[] = "/tmp/n480-families-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    previous = fs::current_path();
    fs::current_path(dir);
    platform::ResetClockForTests();
    framework::InitObjectFramework(97);
    framework::kernel::InitKernel();
    // The board comes before storage because InitStorage takes its lock; for the same reason
    // TearDown resets the board only after storage is shut down.
    io::EPC_Device* cpu = io::board::CreateBoardDevice(board_, 0, 1, 100.0f);
    io::tables::RegisterTableClasses();
    storage::StorageOptions so;
    so.resourceFileName = N480_RESOURCE_IMAGE;
    ASSERT_EQ(storage::InitStorage(storage_, so, cpu->Lock()), 3);
    storage::FileSystem* files = storage::FileSystemInstance();
    ASSERT_TRUE(frontpanel::messages::InitTextStrings(texts_, files));
    ASSERT_TRUE(settings::InitSetupVariables(variables_, files));
    auto* id = settings::Variables()->Find<settings::IntegerVariable>(settings::varid::kMachineId);
    ASSERT_NE(id, nullptr);
    ASSERT_TRUE(id->SetInt(kId));
    status::ResetOutputsForTests();
    status::InitStatusFlags(statusFlags_);
    status::CreateStatusFlags();
    io::map::BuildOptions options;
    options.fs = files;
    io::map::BuildIO(io_, options);
    status::InitMonitors();
    ASSERT_TRUE(frontpanel::messages::InitDisplayMessages(messages_, files, &window));
    InitConfigDescription(configDescription_, files);
    io::map::ApplyIOConfiguration();
    frontpanel::messages::RaiseStartupMessages(storage::DataInitialised(),
                                               storage::ConfigInitialised());

    LoadResourceVocabulary(vocabulary);
    RegisterSetupVariableResolver(resolvers);
    RegisterSimulatorCommands(resolvers, commands);
    // Reads the atomic flag at each call, so a test can change the answer without running a signal
    // browser.
    context.signalBrowserRunning = [this] { return browsing.load(); };
    RegisterCommandFamilies(context, commands, resolvers);
    frontpanel::messages::RegisterMessageCommands(commands, resolvers);
    frontpanel::PanelMirrorContext mirror;
    mirror.display = &window;
    mirror.postKey = [this](uint16_t key) { postedKeys.push_back(key); };
    frontpanel::RegisterPanelMirror(mirror, commands);
    // The channel is given the scripted device and the protocol is given the channel, so they are
    // made in this order and released in the opposite one.
    channel = std::make_unique<io::SerialChannel>("TEST", 1, &device);
    protocol = std::make_unique<VTRProtocol>(
        "VTRProtocol1", 121, *channel, VTRProtocol::Services{&vocabulary, &resolvers, &commands});
    protocol->ApplyPortSettings();
}

void FamiliesTest::TearDown() {
    protocol.reset();
    channel.reset();
    UnregisterCommandFamilies(commands, resolvers);
    frontpanel::messages::UnregisterMessageCommands(commands, resolvers);
    frontpanel::UnregisterPanelMirror(commands);
    framework::kernel::StopKernel(0);
    ShutdownConfigDescription(configDescription_);
    frontpanel::messages::ShutdownDisplayMessages(messages_);
    status::ShutdownStatus(statusFlags_);
    io::map::ShutdownIO(io_);
    variables_.Reset();
    frontpanel::messages::ShutdownTextStrings(texts_);
    storage::ShutdownStorage(storage_);
    board_.Reset();
    framework::kernel::ShutdownKernel();
    framework::kernel::detail::SetRunning(true); // as before any kernel ran, for later tests
    framework::ShutdownObjectFramework();
    platform::ResetClockForTests();
    // The process leaves the temporary directory before it is deleted, so later tests do not start
    // in a working directory that is gone.
    fs::current_path(previous);
    fs::remove_all(dir);
}

std::vector<std::string> FamiliesTest::Send(const std::string& line) {
    device.PushLine(line);
    // EXPECT rather than ASSERT, since gtest's fatal checks cannot be used in a function that
    // returns a value; after a failure the reply lines are still collected.
    EXPECT_TRUE(protocol->RunOnce()) << line;
    return device.TakeLines();
}

std::string FamiliesTest::Body(const std::string& line, char letter) {
    return test::ReplyBody(line, letter);
}

std::vector<std::string> FamiliesTest::Bodies(const std::string& line, char letter) {
    std::vector<std::string> bodies;
    for (const std::string& l : Send(line))
        bodies.push_back(Body(l, letter));
    return bodies;
}

std::string FamiliesTest::One(const std::string& line, char letter) {
    const std::vector<std::string> bodies = Bodies(line, letter);
    EXPECT_EQ(bodies.size(), 1u) << line;
    // With no reply line the failure above is recorded and an empty string returned, since
    // bodies[0] would not exist; with two or more the first is returned.
    return bodies.empty() ? std::string() : bodies[0];
}

} // namespace remote::test
