// Debugger text output: diagnostic texts that never reach the user.
#pragma once

#include <string_view>

namespace platform {

// When enabled (the host's --debug), texts go to standard error; otherwise
// they are discarded.
void EnableDebugOutput(bool on);
bool DebugOutputEnabled();
void DebugOutput(std::string_view text);

} // namespace platform
