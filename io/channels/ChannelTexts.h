// The channel texts' ON or OFF (the formats are in ids/TextStrings.h).
#pragma once

#include "ids/TextStrings.h"

#include <cstdint>

namespace io {

namespace text {

inline uint16_t OnOff(bool on) {
    return on ? ids::text::kOn : ids::text::kOff;
}
} // namespace text

} // namespace io
