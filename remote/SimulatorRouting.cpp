/*
 * Connects simulated devices to the command language in two steps. ResolveDevice turns a word into
 * a device object with its token code, and RunCommand later gets that object back and lets it read
 * the remaining tokens through an adapter.
 */
#include "remote/SimulatorRouting.h"

#include "io/serial/SerialChannel.h"
#include "io/sim/SimulatedIOModule.h"
#include "remote/CommandTable.h"
#include "remote/NameResolvers.h"
#include "remote/TokenCodes.h"
#include "remote/TokenStream.h"

namespace remote {

namespace {

// The protocol's token stream as the simulated devices read it.
class StreamTokenSource : public io::SimTokenSource {
public:
    explicit StreamTokenSource(TokenStream& tokens) : tokens_(tokens) {}
    int Code() const override { return tokens_.Code(); }
    // Next runs with its default time-out and hint, both 0. Advancing again after the end of the
    // line makes the stream read another line.
    int Advance() override { return tokens_.Next(); }
    int32_t Integer() const override { return tokens_.Integer(); }
    framework::EString Text() const override { return tokens_.Text(); }

private:
    TokenStream& tokens_;
};

int ResolveDevice(const framework::EString& word, framework::NamedObject*& object) {
    io::sim::SimulatedIOModule* module = io::sim::Module();
    object = module ? module->FindCommandDevice(word) : nullptr;
    return object ? tok::kSimulatedDevice : 0;
}

void RunCommand(framework::NamedObject& named, TokenStream& tokens) {
    auto* device = dynamic_cast<io::AppSimulatedIODevice*>(&named);
    io::SerialChannel* channel = tokens.Channel();
    if (!device || !channel) return;
    // The adapter lives only for this call, so a device must not keep a reference to it.
    StreamTokenSource source(tokens);
    device->Execute(source, *channel); // a malformed command is ignored silently
}

} // namespace

void RegisterSimulatorCommands(NameResolvers& resolvers, CommandTable& commands) {
    resolvers.Register(NameKind::SimulatedDevice, ResolveDevice);
    commands.SetSimulatorHandler(RunCommand);
}

} // namespace remote
