// The exchange "o3gq" of the ozone generator's task: 12-byte records of a
// command (framework::msgcode::generator) with its mode and values.
#pragma once

#include "framework/MessageCodes.h"

#include <cstdint>

namespace ozone {

// Generator modes of the generate command (and the manual action's modes).
enum class GenMode : uint16_t { Off = 500, Const = 501, Ref = 502, Bench = 503 };

namespace command = framework::msgcode::generator;

struct GeneratorCommand {
    uint16_t command = 0;
    uint16_t mode = 0;   // GenMode of a generate command
    float value1 = 0.0f; // ozone (PPB) or the fixed drive (mV)
    float value2 = 0.0f; // total flow (LPM)
};
static_assert(sizeof(GeneratorCommand) == 12);

} // namespace ozone
