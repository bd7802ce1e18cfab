// SimPanel: the model of the front-panel simulator panel, which shows one
// channel of a simulated device at a time and edits its inputs.
#pragma once

#include "io/sim/SimulatedIODriver.h"

// The soft keys of ESimulatedIODriver::Edit drive it.
class SimPanel {
public:
    explicit SimPanel(ESimulatedIODriver& device) : device_(device) {}

    SimKind kind() const { return kind_; }
    int channel() const { return channel_; }
    // "%S %d:%ld", "%S %d:%T", or "NO CHANNELS" for a kind without channels.
    EString line() const;
    bool canPrevious() const { return channel_ > 0; }
    bool canNext() const { return channel_ + 1 < device_.count(kind_); }
    bool canEdit() const;
    void previous();
    void next();
    // 0 to n - 1; others refused.
    bool jump(int channel);
    // AIN -> AOUT -> DIN -> DOUT -> AIN, back to channel 0.
    void nextKind();
    const char* kindLabel() const { return SimKindLabel(kind_); }
    // "%S %d" of the kind and channel.
    EString editPrompt() const;
    // An analog input 0 to 1000000 or a digital input 0/1; refused otherwise.
    bool applyEdit(int32_t value);
    bool changed() const { return changed_; }
    // On EXIT: saves the record when an edit was accepted.
    bool finish();

private:
    ESimulatedIODriver& device_;
    SimKind kind_ = SimKind::AnalogIn;
    int channel_ = 0;
    bool changed_ = false;
};
