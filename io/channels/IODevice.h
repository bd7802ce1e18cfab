// IODevice: the four hardware primitives every I/O channel calls (digital
// input bit, digital output bit, analog input counts, analog output counts).
#pragma once

#include "framework/NamedObject.h"

#include <cstdint>

namespace io {

// The simulated I/O driver implements these; a hardware driver with the same
// channel numbering can take its place without any change to the channels.
class IODevice : public framework::NamedObject {
public:
    IODevice(const framework::EString& name, uint16_t id) : framework::NamedObject(name, id) {}

    // The input's byte (0 = OFF); 0 for a channel the device does not have.
    virtual int ReadDigitalInput(int channel) = 0;
    // Stores the byte; a channel the device does not have is ignored.
    virtual void WriteDigitalOutput(int channel, int value) = 0;
    // Counts as the A/D converter delivers them; 0 outside the device.
    virtual int32_t ReadAnalogInput(int channel) = 0;
    // A D/A value; ignored outside the device.
    virtual void WriteAnalogOutput(int channel, uint16_t value) = 0;
};

// The signal bits of a front-panel display/keyboard device, when one is
// fitted. The front-panel channels use it in place of their fallbacks.
class FrontPanelBits {
public:
    virtual ~FrontPanelBits() = default;
    virtual bool ReadBit(int bit) = 0;
    virtual void WriteBit(int bit, bool raw) = 0;
};

} // namespace io
