// The command families of the remote protocol (T, W, D, V and the "/"
// front-panel mirror) and the name resolvers of the objects they address,
// registered with the protocol's command table at the port set-up.
#pragma once

#include <cstdint>
#include <functional>

class EANSIDisplayWindow;

namespace remote {

class CommandTable;
class NameResolvers;

// What the families reach that the host assembly owns. Every member may
// stay empty; the forms that need it are then ignored like malformed ones.
struct FamilyContext {
    // The front-panel display window ("/ K DISP" and the display after keys).
    const EANSIDisplayWindow* display = nullptr;
    // Posts a key message (0x1000 | key) to the exchange of the front
    // panel's top-level activity; empty while no key loop reads it.
    std::function<void(uint16_t message)> postKey;
    // The soft keys of the keyboard.
    int keyCount = 8;
    // Whether the signal browser (the signal-I/O flag) runs; outputs take
    // "D name=value" only then. Empty: it never runs.
    std::function<bool()> signalBrowserRunning;
};

// Registers the T, W, D, V and "/" families and the resolvers of display
// messages (201/202) and I/O signals (203). The modules are looked up at
// use, so they may be built before or after this call.
void RegisterCommandFamilies(const FamilyContext& context, CommandTable& commands,
                             NameResolvers& resolvers);
// The same on the instrument's table and resolvers.
void RegisterCommandFamilies(const FamilyContext& context);
// Removes what RegisterCommandFamilies installed (end of the run, tests).
void UnregisterCommandFamilies(CommandTable& commands, NameResolvers& resolvers);

} // namespace remote
