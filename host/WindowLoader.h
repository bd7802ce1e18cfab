// Finds and loads the front-panel window module next to the program, so that
// a run without a window never loads the window toolkit.
#pragma once

#include "host/window/WindowModule.h"

#include <string>

namespace host {

// The module's entry points, or null with the reason in `why` ("" when no
// module lies next to the program: a build without the window). The module
// stays loaded for the rest of the process.
const window::WindowModuleEntry* LoadWindowModule(std::string& why);

} // namespace host
