// The IDs of the instrument's setup variables, by which modules find them:
// generated from resources/setup_variables.txt (each variable named after
// its own name, CLOCK_ADJ gives kClockAdj).
#pragma once

#include "ids/SetupVariables.h"

namespace settings {
namespace varid = ids::var;
} // namespace settings
