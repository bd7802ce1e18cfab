// Access to the instrument's text-string table from the framework.
//
// The table itself is loaded by the front-panel module; until it installs
// its lookup, every ID reads as "INVALID", as an unknown ID does.
#pragma once

#include "framework/EString.h"

#include <cstdint>

namespace framework {

// Returns true and sets `out` when the table holds `id`.
using TextLookupFn = bool (*)(void* context, uint16_t id, uint32_t nameFlags, EString& out);

void InstallTextLookup(TextLookupFn fn, void* context);
// The chosen name of text `id`, or "INVALID".
EString LookupText(uint16_t id, uint32_t nameFlags);

} // namespace framework
