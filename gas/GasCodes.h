// The gas and unit codes: the IDs of the gas and unit lists that every
// stored concentration refers to.
#pragma once

#include <cstdint>

namespace gas {

namespace code {
constexpr int32_t kZero = 100;
constexpr int32_t kO3 = 101;
constexpr int32_t kSO2 = 102;
constexpr int32_t kNO = 103;
constexpr int32_t kNO2 = 104;
constexpr int32_t kCO = 105;
constexpr int32_t kHC = 106;
constexpr int32_t kUser1 = 107;
constexpr int32_t kUser4 = 110;
constexpr int32_t kNOX = 120;
constexpr int32_t kNH3 = 121;
constexpr int32_t kH2S = 122;
constexpr int32_t kN2O = 131;
constexpr int32_t kCO2 = 133;
constexpr int32_t kO2 = 134;
constexpr int32_t kNOY = 140;
constexpr int32_t kNone = 199;
} // namespace code

namespace unit {
constexpr int32_t kPPB = 200;
constexpr int32_t kPPM = 201;
constexpr int32_t kUGM = 202;
constexpr int32_t kMGM = 203;
constexpr int32_t kPCT = 204;
constexpr int32_t kNGM = 205; // permeation rate, ng/min
constexpr int32_t kPPT = 206;
constexpr int32_t kPPMW = 220;
constexpr int32_t kPPHM = 221;
constexpr int32_t kWTPCT = 225;
constexpr int32_t kGM3 = 226;
constexpr int32_t kFRAC = 299;
} // namespace unit

// Zero air and "no gas" carry no value.
inline bool IsValueless(int32_t gas) {
    return gas == code::kZero || gas == code::kNone;
}
inline bool IsUserGas(int32_t gas) {
    return gas >= code::kUser1 && gas <= code::kUser4;
}

} // namespace gas
