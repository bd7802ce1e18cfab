// The instrument's command table and name resolvers for a fixture whose
// modules register their remote forms: made with the fixture (declare it
// first) and let go after everything else.
#pragma once

#include "remote/CommandTable.h"
#include "remote/NameResolvers.h"

namespace testsupport {

struct CommandRegistries {
    CommandRegistries() {
        commands.Create();
        resolvers.Create();
    }
    framework::ModuleOwner<remote::CommandTable> commands{remote::CommandsSlot()};
    framework::ModuleOwner<remote::NameResolvers> resolvers{remote::ResolversSlot()};
};

} // namespace testsupport
