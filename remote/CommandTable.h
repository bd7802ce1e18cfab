// CommandTable: the command families (C, T, W, D, V, the front-panel mirror,
// sequence upload, name listings ...) that modules register by the code of
// a line's first token, and the handler of simulator command lines.
#pragma once

#include "framework/Forward.h"
#include "framework/ModuleSlot.h"

#include <functional>
#include <map>
#include <shared_mutex>
#include <utility>

namespace remote {

class TokenStream;
class VTRProtocol;

// Runs with the first token current in the protocol's token stream; reads
// the rest of its line itself, does the addressed test first (a command for
// another instrument id is consumed without reply) and writes its replies
// through the protocol. Runs in the port task.
using CommandHandler = std::function<void(VTRProtocol& protocol)>;
// A line whose first token names a simulated device: the device and the
// stream positioned after its name. Output goes to the stream's channel.
using SimulatorHandler = std::function<void(framework::NamedObject& device, TokenStream& tokens)>;

class CommandTable {
public:
    // Installs (replaces) the handler of a first-token code. Refused (false)
    // for the codes the protocol answers itself: "?", HELP, LOGON, LOGOFF,
    // OK, INSTID, INSTCAPS and the kinds below 200 to 208. Registered commands
    // need logon.
    bool Register(int firstTokenCode, CommandHandler handler);
    void Unregister(int firstTokenCode);
    // A copy of the handler (empty when none).
    CommandHandler Find(int firstTokenCode) const;

    // Forms of a family that its owner module adds (D PHOTOSTAT, D RESET,
    // V MODE): the family's handler runs one, once the line is known to
    // address this instrument, with the keyword after the family letter
    // current. The family's own forms take precedence.
    void RegisterSubcommand(int familyCode, int keywordCode, CommandHandler handler);
    void UnregisterSubcommand(int familyCode, int keywordCode);
    CommandHandler FindSubcommand(int familyCode, int keywordCode) const;

    void SetSimulatorHandler(SimulatorHandler handler);
    SimulatorHandler Simulator() const;

    static bool IsReserved(int firstTokenCode);

private:
    mutable std::shared_mutex mutex_;
    std::map<int, CommandHandler> handlers_;
    std::map<std::pair<int, int>, CommandHandler> subcommands_;
    SimulatorHandler simulator_;
};

// The instrument's table; modules register their families during start-up.
// Its owner installs it before the first module and lets it go after the
// last (the assembly's first boot record; a test's fixture).
framework::ModuleSlot<CommandTable>& CommandsSlot();
CommandTable& Commands();

} // namespace remote
