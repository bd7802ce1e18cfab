#include "io/sim/SimPanel.h"

#include "framework/Format.h"
#include "framework/TextLookup.h"
#include "ids/TextStrings.h"
#include "io/channels/ChannelTexts.h"

namespace {
constexpr int32_t kMaxAnalogEdit = 1000000;
} // namespace

EString SimPanel::line() const {
    if (device_.count(kind_) == 0) return LookupText(ids::text::kNoChannels, 0);
    const EString label(kindLabel());
    switch (kind_) {
    case SimKind::AnalogIn:
        return FormatString("%S %d:%ld", label, channel_, device_.ReadAnalogInput(channel_));
    case SimKind::AnalogOut:
        return FormatString("%S %d:%ld", label, channel_, device_.analogOutput(channel_));
    case SimKind::DigitalIn:
        return FormatString(
            "%S %d:%T", label, channel_,
            static_cast<int>(iotext::OnOff(device_.ReadDigitalInput(channel_) != 0)), 0);
    default:
        return FormatString("%S %d:%T", label, channel_,
                            static_cast<int>(iotext::OnOff(device_.digitalOutput(channel_) != 0)),
                            0);
    }
}

bool SimPanel::canEdit() const {
    return (kind_ == SimKind::AnalogIn || kind_ == SimKind::DigitalIn) && device_.count(kind_) > 0;
}

void SimPanel::previous() {
    if (canPrevious()) --channel_;
}

void SimPanel::next() {
    if (canNext()) ++channel_;
}

bool SimPanel::jump(int channel) {
    if (channel < 0 || channel >= device_.count(kind_)) return false;
    channel_ = channel;
    return true;
}

void SimPanel::nextKind() {
    switch (kind_) {
    case SimKind::AnalogIn:
        kind_ = SimKind::AnalogOut;
        break;
    case SimKind::AnalogOut:
        kind_ = SimKind::DigitalIn;
        break;
    case SimKind::DigitalIn:
        kind_ = SimKind::DigitalOut;
        break;
    default:
        kind_ = SimKind::AnalogIn;
        break;
    }
    channel_ = 0;
}

EString SimPanel::editPrompt() const {
    return FormatString("%S %d", EString(kindLabel()), channel_);
}

bool SimPanel::applyEdit(int32_t value) {
    if (!canEdit()) return false;
    bool ok = false;
    if (kind_ == SimKind::AnalogIn && value >= 0 && value <= kMaxAnalogEdit)
        ok = device_.setAnalogInputs(channel_, 1, value) && device_.pin(channel_, 1);
    else if (kind_ == SimKind::DigitalIn && (value == 0 || value == 1))
        ok = device_.setDigitalInputs(channel_, 1, static_cast<uint8_t>(value));
    changed_ = changed_ || ok;
    return ok;
}

bool SimPanel::finish() {
    if (changed_) device_.save();
    return changed_;
}
