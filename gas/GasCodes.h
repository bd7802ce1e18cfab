// The gas and unit codes: the IDs of the gas and unit lists that every
// stored concentration refers to.
#pragma once

#include "ids/GasNames.h"
#include "ids/GasUnits.h"

#include <cstdint>

namespace gas {

namespace code = ids::gas;  // the gas list's IDs
namespace unit = ids::unit; // the unit list's IDs

// Zero air and "no gas" carry no value.
inline bool IsValueless(int32_t gas) {
    return gas == code::kZero || gas == code::kNone;
}
inline bool IsUserGas(int32_t gas) {
    return gas >= code::kUser1 && gas <= code::kUser4;
}

} // namespace gas
