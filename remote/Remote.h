// The remote module's start-up: what the port set-up does before it creates
// the ports' protocols.
#pragma once

class FileSystem;

namespace remote {

// Registers ECommandToken, loads the keyword and operator sections from the
// resource volume into the instrument's vocabulary, and registers the
// built-in name resolvers (setup variables, simulator devices) and the
// simulator command handler. False when a token section is missing (the
// protocols then know no keywords).
bool InitRemote(FileSystem& fs);
// Drops the vocabulary (end of the run, tests).
void ShutdownRemote();

} // namespace remote
