// The remote module's start-up: what the port set-up does before it creates
// the ports' protocols.
#pragma once

#include "framework/ModuleSlot.h"
#include "storage/Forward.h"

namespace remote {

class TokenVocabulary;

// Registers ECommandToken, loads the keyword and operator sections from the
// resource volume into the instrument's vocabulary (kept by `vocabulary`;
// resetting it drops the vocabulary), and registers the
// built-in name resolvers (setup variables, simulator devices) and the
// simulator command handler. False when a token section is missing (the
// protocols then know no keywords).
bool InitRemote(framework::ModuleOwner<TokenVocabulary>& vocabulary, storage::FileSystem& fs);

} // namespace remote
