// The communication menu: "ID" (the instrument id), "INET" (the network
// settings, offered only while the network device exists), "COM1" and
// "COM2" (the property list "COMM. PORT PROPERTIES" of the port: its mode
// bits, baud rate and modem init, modem initialization and a port test).
#pragma once

#include "framework/EString.h"

#include <cstdint>

namespace frontpanel {

namespace keyboard {
class KeyboardDriver;
}

} // namespace frontpanel

namespace remote::ports {
class CommPortProperties;
enum class PortId;
} // namespace remote::ports

namespace frontpanel {

// The mode bit editor on the port's mode variable: the bits stored
// inverted are shown and edited inverted. `rs485` adds "RS-485 MODE".
// True when the variable changed.
bool EditPortMode(keyboard::KeyboardDriver& kb, remote::ports::CommPortProperties& port,
                  bool rs485);

// "COMM. PORT PROPERTIES" for one port; true when a setting changed.
bool EditPortProperties(remote::ports::PortId port);

// "INTERNET PROPERTIES"; changes are stored in the network device's record.
bool EditNetworkSettings();

// Attaches ID, INET (with its update hook), COM1, COM2 and the property
// handlers of both property lists. Called once the ports exist.
void AttachPortMenus();

} // namespace frontpanel
