// Symbolic links in the host's file system (the serial ports' pseudo-terminal
// links).
#pragma once

#include <string>

namespace platform {

// Makes `link` a symbolic link to `target`, replacing an old link of that
// name; a file of that name that is not a link stays. False, with `error`
// saying why, when no link was made.
bool ReplaceSymlink(const std::string& target, const std::string& link, std::string& error);
// Removes the link (or file) `link`, if there is one.
void RemoveLink(const std::string& link);

} // namespace platform
