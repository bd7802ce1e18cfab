// Text-string IDs of the channel texts (formats, ON and OFF).
#pragma once

#include <cstdint>

namespace iotext {
constexpr uint16_t kOn = 25666;
constexpr uint16_t kOff = 46214;
constexpr uint16_t kDigitalInputFormat = 41795;  // "%S=%T"
constexpr uint16_t kDigitalOutputFormat = 44920; // "%S=%T"
constexpr uint16_t kAnalogInputFormat = 5754;    // "%S=%0.1f %S"
constexpr uint16_t kAnalogOutputFormat = 49689;  // "%S=%0.1f %S"

inline uint16_t OnOff(bool on) {
    return on ? kOn : kOff;
}
} // namespace iotext
