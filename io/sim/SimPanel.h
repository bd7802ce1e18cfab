// SimPanel: the model of the front-panel simulator panel, which shows one
// channel of a simulated device at a time and edits its inputs.
#pragma once

#include "io/sim/ESimulatedIODriver.h"

namespace io {

// The soft keys of ESimulatedIODriver::Edit drive it.
class SimPanel {
public:
    explicit SimPanel(ESimulatedIODriver& device) : device_(device) {}

    SimKind GetKind() const { return kind_; }
    int Channel() const { return channel_; }
    // "%S %d:%ld", "%S %d:%T", or "NO CHANNELS" for a kind without channels.
    framework::EString Line() const;
    bool CanPrevious() const { return channel_ > 0; }
    bool CanNext() const { return channel_ + 1 < device_.Count(kind_); }
    bool CanEdit() const;
    void Previous();
    void GetNext();
    // 0 to n - 1; others refused.
    bool Jump(int channel);
    // AIN -> AOUT -> DIN -> DOUT -> AIN, back to channel 0.
    void NextKind();
    const char* KindLabel() const { return SimKindLabel(kind_); }
    // "%S %d" of the kind and channel.
    framework::EString EditPrompt() const;
    // An analog input 0 to 1000000 or a digital input 0/1; refused otherwise.
    bool ApplyEdit(int32_t value);
    bool Changed() const { return changed_; }
    // On EXIT: saves the record when an edit was accepted.
    bool Finish();

private:
    ESimulatedIODriver& device_;
    SimKind kind_ = SimKind::AnalogIn;
    int channel_ = 0;
    bool changed_ = false;
};

} // namespace io
