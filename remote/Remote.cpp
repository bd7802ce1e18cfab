/*
 * Loads the vocabulary and then registers resolvers and the simulator handler even if that load
 * failed; shutdown drops the vocabulary but leaves the registrations in place.
 */
#include "remote/Remote.h"

#include "remote/CommandTable.h"
#include "remote/NameResolvers.h"
#include "remote/SimulatorRouting.h"
#include "remote/TokenVocabulary.h"

namespace remote {

bool InitRemote(FileSystem& fs) {
    const bool loaded = InitVocabulary(fs);
    RegisterSetupVariableResolver(Resolvers());
    RegisterSimulatorCommands(Resolvers(), Commands());
    return loaded;
}

void ShutdownRemote() {
    ShutdownVocabulary();
}

} // namespace remote
