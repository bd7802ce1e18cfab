// The front panel of the analog configuration: the property lists "ANALOG
// I/O PROPERTIES" (the converters, one entry per analog output and per
// input with a gain) and "ANALOG OUTPUT PROPERTIES" (one output), over the
// analog configuration of the run.
#pragma once

#include <cstdint>

namespace diagnostics {

// Attaches the handlers and adds the output and gain entries; without the
// menus or the analog configuration nothing is attached.
void AttachAnalogMenus();
// Removes what the channels call back into (end of the run).
void DetachAnalogMenus();
// "AIOCFG": the menu with the test's browse flags (0x0040 and 0x0080 show
// the limits, range and frequency); when anything changed, "STORING
// PROPERTIES" and both records saved. True when something changed.
bool RunAnalogConfiguration(uint32_t browseFlags);

} // namespace diagnostics
