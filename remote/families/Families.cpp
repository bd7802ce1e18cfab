/*
 * Connects the V and D commands and the signal names to the protocol's tables. The two family
 * handlers receive the table they sit in, so that they can look up further forms when a command
 * arrives. Unregistering takes out the same codes, subcommands and name kind that registering put
 * in, so a change to one side needs its counterpart.
 */
#include "remote/families/Families.h"

#include "io/map/IOMap.h"
#include "remote/CommandTable.h"
#include "remote/NameResolvers.h"
#include "remote/TokenCodes.h"
#include "remote/VTRProtocol.h"
#include "remote/families/FamilyHandlers.h"

namespace remote {

namespace {

// A member of the signal list by name.
int ResolveSignal(const framework::EString& word, framework::NamedObject*& object) {
    io::map::IOMap* map = io::map::Map();
    // Without a map, or for an unknown name, the object is null and the result 0, which means no
    // signal matched.
    object = map ? map->GetSignals().FindByName(word) : nullptr;
    return object ? tok::kSignal : 0;
}

} // namespace

void RegisterCommandFamilies(const FamilyContext& context, CommandTable& commands,
                             NameResolvers& resolvers) {
    resolvers.Register(NameKind::Signal, ResolveSignal);
    // The context is copied, so the caller's may be temporary; the table is held by reference.
    commands.Register(tok::kV, [context, &commands](VTRProtocol& p) {
        families::VariableCommand(p, context, commands);
    });
    commands.Register(tok::kD, [context, &commands](VTRProtocol& p) {
        families::SignalCommand(p, context, commands);
    });
    // Storage and the board sit below the protocol: their D forms are registered here.
    commands.RegisterSubcommand(tok::kD, ids::kw::kReset, families::ResetForm);
    commands.RegisterSubcommand(tok::kD, ids::kw::kSave, families::SaveForm);
}

void RegisterCommandFamilies(const FamilyContext& context) {
    RegisterCommandFamilies(context, Commands(), Resolvers());
}

void UnregisterCommandFamilies(CommandTable& commands, NameResolvers& resolvers) {
    for (int code : {tok::kV, tok::kD})
        commands.Unregister(code);
    commands.UnregisterSubcommand(tok::kD, ids::kw::kReset);
    commands.UnregisterSubcommand(tok::kD, ids::kw::kSave);
    resolvers.Unregister(NameKind::Signal);
}
} // namespace remote
