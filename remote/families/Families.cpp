#include "remote/families/Families.h"

#include "frontpanel/messages/MessageModule.h"
#include "io/map/IOMap.h"
#include "remote/CommandTable.h"
#include "remote/NameResolvers.h"
#include "remote/TokenCodes.h"
#include "remote/VTRProtocol.h"
#include "remote/families/FamilyHandlers.h"

namespace remote {

namespace {

// A display message by name: 201 for a test, 202 for a warning.
int ResolveMessage(const EString& word, NamedObject*& object) {
    messages::AppMessageDisplayManager* manager = messages::MessageManager();
    messages::DisplayMessage* m = manager ? manager->FindMessage(word) : nullptr;
    object = m;
    if (!m) return 0;
    return m->IsWarning() ? tok::kWarningMessage : tok::kTestMessage;
}

// A member of the signal list by name.
int ResolveSignal(const EString& word, NamedObject*& object) {
    iomap::IOMap* map = iomap::Map();
    object = map ? map->signals().FindByName(word) : nullptr;
    return object ? tok::kSignal : 0;
}

} // namespace

void RegisterCommandFamilies(const FamilyContext& context, CommandTable& commands,
                             NameResolvers& resolvers) {
    resolvers.Register(NameKind::DisplayMessage, ResolveMessage);
    resolvers.Register(NameKind::Signal, ResolveSignal);
    commands.Register(tok::kT, [](VTRProtocol& p) { families::MessageCommand(p, false); });
    commands.Register(tok::kW, [](VTRProtocol& p) { families::MessageCommand(p, true); });
    commands.Register(tok::kV, [](VTRProtocol& p) { families::VariableCommand(p); });
    commands.Register(tok::kD, [context](VTRProtocol& p) { families::SignalCommand(p, context); });
    commands.Register(tok::kSlash,
                      [context](VTRProtocol& p) { families::PanelCommand(p, context); });
    // FIXME: C (actions and sequences), GETUNITNAMES and GETGASNAMES (gas
    // lists) register here once those modules exist.
}

void RegisterCommandFamilies(const FamilyContext& context) {
    RegisterCommandFamilies(context, Commands(), Resolvers());
}

void UnregisterCommandFamilies(CommandTable& commands, NameResolvers& resolvers) {
    for (int code : {tok::kT, tok::kW, tok::kV, tok::kD, tok::kSlash})
        commands.Unregister(code);
    resolvers.Unregister(NameKind::DisplayMessage);
    resolvers.Unregister(NameKind::Signal);
}

namespace families {

bool AtEnd(VTRProtocol& protocol) {
    return protocol.Tokens().Next() == tok::kEndOfLine;
}

bool NextReal(VTRProtocol& protocol, float& value) {
    if (protocol.Tokens().Next(0, tok::kHintReal) != tok::kReal) return false;
    value = protocol.Tokens().Real();
    return true;
}

bool NextInteger(VTRProtocol& protocol, int32_t& value) {
    if (protocol.Tokens().Next() != tok::kInteger) return false;
    value = protocol.Tokens().Integer();
    return true;
}

} // namespace families
} // namespace remote
