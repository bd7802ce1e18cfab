// Forward declarations of the frontpanel library's classes, for the headers of other
// libraries that name them only by pointer or reference.
#pragma once

namespace frontpanel {
class EANSIDisplayWindow;
class EI2C_HW_DispKeybDevice;
class EI2C_HW_DispKeybSerialDevice;
class LateI2CDisplayBus;
} // namespace frontpanel

namespace frontpanel::keyboard {
class KeyboardDriver;
} // namespace frontpanel::keyboard
