// The message of a soft-key press: 0x1000 | key index (0 to 7), posted to
// the exchange of the activity that labelled the keys, whether the key came
// from the panel window or from the remote "/ K" command.
#pragma once

#include <cstdint>

namespace frontpanel {

constexpr uint16_t kKeyMessageBase = 0x1000;

constexpr uint16_t KeyMessage(int key) {
    return static_cast<uint16_t>(kKeyMessageBase | key);
}

} // namespace frontpanel
