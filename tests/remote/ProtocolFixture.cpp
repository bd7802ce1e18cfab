/*
 * Runs a protocol against a scripted port, one pass at a time, so that a test can pair each line
 * it sends with the output it caused. SetUp starts the framework and kernel, loads the setup
 * variables, fills the vocabulary, resolvers and command table, and only then builds the channel
 * and the protocol that use them. The send helpers queue a line on the device, call RunOnce and
 * take the collected output. TearDown destroys the protocol first and the framework last.
 */
#include "ProtocolFixture.h"

#include "framework/Kernel.h"
#include "framework/MemoryArchive.h"
#include "framework/ObjectFramework.h"
#include "remote/TokenCodes.h"
#include "settings/Settings.h"
#include "settings/VariableTypes.h"

#include <regex>

namespace remote::test {

void ProtocolTest::SetUp() {
    framework::InitObjectFramework(97);
    framework::kernel::InitKernel();
    // Static, so the section is built once per process; each test reads it through its own
    // archive.
    static const std::vector<uint8_t> definitions = BuiltSection("setup_variables.txt");
    framework::MemoryArchive archive(definitions);
    ASSERT_TRUE(settings::InitSetupVariables(variables_, archive,
                                             std::make_unique<settings::MemoryValueStore>()));
    auto* id = settings::Variables()->Find<settings::IntegerVariable>(23151);
    ASSERT_NE(id, nullptr);
    ASSERT_TRUE(id->SetInt(kOurId));
    LoadResourceVocabulary(vocabulary);
    InstallTestTexts();

    simDevices.Add(new framework::NamedObject("SIMRBD", 1));
    resolvers.Register(NameKind::SimulatedDevice, ListResolver(&simDevices, tok::kSimulatedDevice));
    RegisterSetupVariableResolver(resolvers);
    commands.SetSimulatorHandler([this](framework::NamedObject& dev, TokenStream& tokens) {
        std::string rest;
        // Stops at the first unrecognized token without recording it; each earlier token is added
        // after a blank.
        for (int code = tokens.Next(); code != tok::kEndOfLine && code != tok::kUnrecognized;
             code = tokens.Next())
            rest += " " + tokens.Text().Str();
        simulatorLines.push_back(dev.PrimaryName().Str() + ":" + rest);
    });
    // The test family: "V [id] PING" answers 'V' "PONG".
    commands.Register(tok::kV, [](VTRProtocol& p) {
        if (!p.Addressed()) return;
        if (p.Tokens().Code() == tok::kUnrecognized && p.Tokens().Text() == "PING")
            p.Reply('V', "PONG");
    });

    channel = std::make_unique<io::SerialChannel>("TEST", 1, PortDevice());
    protocol = std::make_unique<VTRProtocol>(
        "VTRProtocol1", 121, *channel, VTRProtocol::Services{&vocabulary, &resolvers, &commands});
    // The lambda reads the port member at each call, so ApplyMode need only change it and apply
    // again.
    protocol->SetPortSettingsSource([this] { return port; });
    protocol->ApplyPortSettings();
}

void ProtocolTest::TearDown() {
    protocol.reset();
    channel.reset();
    simDevices.ClearList();
    RemoveTestTexts();
    variables_.Reset();
    framework::kernel::StopKernel(0);
    framework::kernel::ShutdownKernel();
    framework::ShutdownObjectFramework();
}

void ProtocolTest::ApplyMode(uint16_t mode) {
    port.mode = mode;
    protocol->ApplyPortSettings();
    // Discards whatever applying the mode wrote, so it can't be mistaken for the next reply.
    device.TakeOutput();
}

std::string ProtocolTest::SendRaw(const std::string& line, uint32_t client) {
    device.PushLine(line, client);
    EXPECT_TRUE(protocol->RunOnce()) << line;
    return device.TakeOutput();
}

std::vector<std::string> ProtocolTest::Send(const std::string& line, uint32_t client) {
    device.PushLine(line, client);
    EXPECT_TRUE(protocol->RunOnce()) << line;
    return device.TakeLines();
}

std::string ProtocolTest::Body(const std::string& line, char letter) {
    return test::ReplyBody(line, letter);
}

bool ProtocolTest::FamilyAnswers(uint32_t client) {
    const std::vector<std::string> lines = Send("V PING", client);
    // The length test comes before substr: a bare "V  " has 3 characters, and 3 - 4 would wrap
    // around.
    const bool pong = lines.size() == 1 && lines[0].rfind("V  ", 0) == 0 && lines[0].size() > 4 &&
                      lines[0].substr(lines[0].size() - 4) == "PONG";
    // Silence is accepted as a refusal; other output must start with the log-on demand.
    if (!pong && !lines.empty()) {
        EXPECT_EQ(Body(lines[0], 'L'), "MUST LOG ON");
    }
    return pong;
}

} // namespace remote::test
