/*
 * Fills the vocabulary, then registers the resolvers and the simulator handler even if loading
 * failed; the load result is returned last, and Resolvers() must be installed beforehand.
 */
#include "remote/Remote.h"

#include "remote/CommandTable.h"
#include "remote/NameResolvers.h"
#include "remote/SimulatorRouting.h"
#include "remote/TokenVocabulary.h"

namespace remote {

bool InitRemote(framework::ModuleOwner<TokenVocabulary>& vocabulary, storage::FileSystem& fs) {
    const bool loaded = InitVocabulary(vocabulary, fs);
    RegisterSetupVariableResolver(Resolvers());
    RegisterSimulatorCommands(Resolvers(), Commands());
    return loaded;
}

} // namespace remote
