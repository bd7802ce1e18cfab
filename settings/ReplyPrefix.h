// The remote reply-line prefix that listings of setup variables start with.
#pragma once

#include "framework/EString.h"

#include <string>

namespace settings {

// "%c  %S  %04d  ": the family letter, the time as day of the year, hours
// and minutes, and MACHINE_ID. The remote protocol may install its own.
framework::EString ReplyPrefix(char letter);
// The same prefix appended to `out` in place (no text objects on the way).
void AppendReplyPrefix(char letter, std::string& out);

using ReplyPrefixFn = framework::EString (*)(char letter);
// Null restores the built-in prefix.
void SetReplyPrefixFn(ReplyPrefixFn fn);

} // namespace settings
