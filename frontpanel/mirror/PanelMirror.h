// The remote front-panel mirror, the "/" command: "/ K DISP" shows the
// display text, "/ K LED" the lamps, "/ K key ..." presses soft keys.
// Registered with the protocol's command table by the front panel.
#pragma once

#include "remote/Forward.h"

#include <cstdint>
#include <functional>

namespace frontpanel {

class EANSIDisplayWindow;

} // namespace frontpanel

namespace frontpanel {

// What the mirror reaches that the host assembly owns. Every member may
// stay empty; the forms that need it are then ignored like malformed ones.
struct PanelMirrorContext {
    // The front-panel display window ("/ K DISP" and the display after keys).
    const EANSIDisplayWindow* display = nullptr;
    // Receives each key message (0x1000 | key) instead of the keyboard
    // driver (tests); empty: the driver routes the key to the activity that
    // labelled it, as it does the window's buttons and the I2C keypad.
    std::function<void(uint16_t message)> postKey;
    // The soft keys with postKey (else the driver's count).
    int keyCount = 8;
};

void RegisterPanelMirror(const PanelMirrorContext& context, remote::CommandTable& commands);
// The same on the instrument's table.
void RegisterPanelMirror(const PanelMirrorContext& context);
void UnregisterPanelMirror(remote::CommandTable& commands);

} // namespace frontpanel
