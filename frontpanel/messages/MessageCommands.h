// The T and W commands (listing, showing and clearing tests and warnings),
// "V MODE" (the current mode) and the resolver of display message names
// (201 test, 202 warning), registered with the protocol by the message
// module.
#pragma once

#include "remote/Forward.h"

namespace frontpanel {

namespace messages {

void RegisterMessageCommands(remote::CommandTable& commands, remote::NameResolvers& resolvers);
// The same on the instrument's table and resolvers.
void RegisterMessageCommands();
void UnregisterMessageCommands(remote::CommandTable& commands, remote::NameResolvers& resolvers);

} // namespace messages

} // namespace frontpanel
