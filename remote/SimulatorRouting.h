// Routes command lines that begin with a simulated device's name to that
// device's command language (the simulated I/O module), before any logon.
#pragma once

namespace remote {

class CommandTable;
class NameResolvers;

// Registers the simulator device names (the devices of the simulated I/O
// module's simulator device list, looked up at use) and the handler that
// runs their commands; the command's output goes to the port's channel.
void RegisterSimulatorCommands(NameResolvers& resolvers, CommandTable& commands);

} // namespace remote
