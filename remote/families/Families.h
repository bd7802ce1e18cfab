// The D and V command families of the remote protocol and the resolver of
// I/O signal names, registered with the protocol's command table at the
// port set-up. The message module registers T, W and V MODE
// (frontpanel/messages/MessageCommands.h), the front panel "/"
// (frontpanel/mirror/PanelMirror.h); other modules add their D and V forms
// with CommandTable::RegisterSubcommand.
#pragma once

#include "framework/Forward.h"

#include <cstdint>
#include <functional>

namespace remote {

class CommandTable;
class NameResolvers;

// What the families reach that the host assembly owns. Every member may
// stay empty; the forms that need it are then ignored like malformed ones.
struct FamilyContext {
    // Whether the signal browser (the signal-I/O flag) runs; outputs take
    // "D name=value" only then. Empty: it never runs.
    std::function<bool()> signalBrowserRunning;
    // Sets the instrument clock (V CURR_TIME, V CURR_DATE) and lets what
    // depends on it follow. Empty: the board's clock alone.
    std::function<void(const framework::DateTime& when)> setClock;
};

// Registers the D and V families and the resolver of I/O signals (203). The modules are looked up
// at use, so they may be built before or after this call.
void RegisterCommandFamilies(const FamilyContext& context, CommandTable& commands,
                             NameResolvers& resolvers);
// The same on the instrument's table and resolvers.
void RegisterCommandFamilies(const FamilyContext& context);
// Removes what RegisterCommandFamilies installed (end of the run, tests).
void UnregisterCommandFamilies(CommandTable& commands, NameResolvers& resolvers);

} // namespace remote
