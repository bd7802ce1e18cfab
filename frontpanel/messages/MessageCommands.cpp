/*
 * Turns remote commands into calls on the message and mode managers. One handler serves both
 * message kinds, with a flag that picks tests or warnings, and passes the rest of the line to the
 * list or change routine. Names reach the handlers as tokens that the registered resolver has
 * already matched to a message, so a name and its kind are checked by token code. Commands do
 * nothing while the manager they need does not exist.
 */
#include "frontpanel/messages/MessageCommands.h"

#include "framework/FormatFlags.h"
#include "frontpanel/messages/MessageModule.h"
#include "ids/KeywordTokens.h"
#include "io/serial/SerialChannel.h"
#include "remote/CommandTable.h"
#include "remote/NameResolvers.h"
#include "remote/TokenCodes.h"
#include "remote/VTRProtocol.h"

namespace frontpanel {

namespace messages {

namespace {

using remote::VTRProtocol;
namespace tok = remote::tok;

namespace kw = ::ids::kw;

namespace opt = listopt;

// The current token as a message of the wanted kind, or null (a message of
// the other kind does nothing).
DisplayMessage* MessageOfKind(VTRProtocol& protocol, bool warnings) {
    // The code must match before the object is used: it is the one ResolveMessage returned for the
    // name, so it already tells a test from a warning.
    const int wanted = warnings ? tok::kWarningMessage : tok::kTestMessage;
    if (protocol.Tokens().Code() != wanted) return nullptr;
    return dynamic_cast<DisplayMessage*>(protocol.Tokens().Object());
}

void PrintMessage(VTRProtocol& protocol, const DisplayMessage& message) {
    message.Print(protocol.Channel(), framework::fmtflags::kForcePrimary);
}

// "LIST" and its options up to the end of the line; any other token
// cancels the listing.
void List(VTRProtocol& protocol, MessageDisplayManager& manager, bool warnings) {
    // The first token is kept because it is either a message name, which prints that message
    // alone, or the first option of the loop below.
    const int first = protocol.Tokens().Next();
    if (DisplayMessage* m = MessageOfKind(protocol, warnings)) {
        PrintMessage(protocol, *m);
        return;
    }
    uint32_t options = warnings ? opt::kWarnings : 0;
    uint32_t mask = 0;
    for (int code = first; code != tok::kEndOfLine; code = protocol.Tokens().Next()) {
        switch (code) {
        case kw::kAll:
            // ALL drops a mask given before it. A mask given after it still wins, because the
            // manager looks at kMask before kAll.
            options = (options | opt::kAll) & ~opt::kMask;
            mask = 0;
            break;
        case kw::kNames:
            options |= opt::kNames;
            break;
        case kw::kHex:
            options |= opt::kHex;
            break;
        case kw::kCompact:
            options |= opt::kCompact;
            break;
        case tok::kInteger:
            options |= opt::kMask;
            mask = static_cast<uint32_t>(protocol.Tokens().Integer());
            break;
        default:
            // Nothing has been written yet, so a bad option leaves no partial listing behind.
            return;
        }
    }
    manager.List(protocol.Channel(), options, mask);
}

// "SET" or "CLEAR" with a name, a mask or ALL.
void Change(VTRProtocol& protocol, MessageDisplayManager& manager, bool warnings, bool clear) {
    const int code = protocol.Tokens().Next();
    // The bits choose the kind and the direction for SetByMask: "W CLEAR" with the integer 5 gives
    // 0x01 | 0x20 | 0x08 = 0x29 and mask 5, which clears warnings 0 and 2.
    const uint32_t kind = (warnings ? opt::kWarnings : 0) | (clear ? opt::kClear : 0);
    if (DisplayMessage* m = MessageOfKind(protocol, warnings)) {
        if (clear)
            manager.Clear(m);
        else
            manager.Activate(m);
    } else if (code == tok::kInteger) {
        manager.SetByMask(kind | opt::kMask, static_cast<uint32_t>(protocol.Tokens().Integer()));
    } else if (code == kw::kAll) {
        // Without kMask the mask argument is ignored, so 0 here still reaches every message of the
        // kind.
        manager.SetByMask(kind | opt::kAll, 0);
    }
}

// T and W: `warnings` chooses the kind.
void MessageCommand(VTRProtocol& protocol, bool warnings) {
    if (!protocol.Addressed()) return;
    MessageDisplayManager* manager = MessageManager();
    if (!manager) return;
    // The current token is already the one after T or W, so it is read without Next; List and
    // Change then advance past their keyword.
    const int code = protocol.Tokens().Code();
    if (code == kw::kList) {
        List(protocol, *manager, warnings);
    } else if (code == kw::kSet || code == kw::kClear) {
        Change(protocol, *manager, warnings, code == kw::kClear);
    } else if (DisplayMessage* m = MessageOfKind(protocol, warnings)) {
        if (warnings)
            manager->Clear(m); // "W name" clears the warning
        else
            PrintMessage(protocol, *m);
    }
}

// A display message by name: 201 for a test, 202 for a warning.
int ResolveMessage(const framework::EString& word, framework::NamedObject*& object) {
    AppMessageDisplayManager* manager = MessageManager();
    DisplayMessage* m = manager ? manager->FindMessage(word) : nullptr;
    // The object is written even when nothing is found, so the caller gets null together with the
    // code 0.
    object = m;
    if (!m) return 0;
    return m->IsWarning() ? tok::kWarningMessage : tok::kTestMessage;
}

// "V MODE": the instrument's current mode.
void ModeCommand(VTRProtocol& protocol) {
    AppModeManager* modes = ModeManager();
    if (!modes) return;
    protocol.Reply('V', modes->CurrentModeName(framework::fmtflags::kForcePrimary));
}

} // namespace

// The handlers are lambdas without captures that only fix the kind. The resolver belongs with
// them, since without it no name would arrive as a message token.
void RegisterMessageCommands(remote::CommandTable& commands, remote::NameResolvers& resolvers) {
    resolvers.Register(remote::NameKind::DisplayMessage, ResolveMessage);
    commands.Register(tok::kT, [](VTRProtocol& p) { MessageCommand(p, false); });
    commands.Register(tok::kW, [](VTRProtocol& p) { MessageCommand(p, true); });
    commands.RegisterSubcommand(tok::kV, kw::kMode, ModeCommand);
}

void RegisterMessageCommands() {
    RegisterMessageCommands(remote::Commands(), remote::Resolvers());
}

// Must be given the same table and resolvers as the registration; it takes back the two commands,
// the subcommand and the resolver.
void UnregisterMessageCommands(remote::CommandTable& commands, remote::NameResolvers& resolvers) {
    commands.Unregister(tok::kT);
    commands.Unregister(tok::kW);
    commands.UnregisterSubcommand(tok::kV, kw::kMode);
    resolvers.Unregister(remote::NameKind::DisplayMessage);
}

} // namespace messages

} // namespace frontpanel
