/*
 * Steps through the channels of a device one kind at a time, shows the current one as a line of
 * text and applies edits to inputs. The kind and channel form a cursor that the other methods
 * read, and single steps stop at the ends instead of wrapping. Accepted edits reach the device at
 * once, but Save is called only from Finish.
 */
#include "io/sim/SimPanel.h"

#include "framework/Format.h"
#include "framework/TextLookup.h"
#include "ids/TextStrings.h"
#include "io/channels/ChannelTexts.h"

namespace io {

namespace {
constexpr int32_t kMaxAnalogEdit = 1000000;
} // namespace

framework::EString SimPanel::Line() const {
    // With no channels, channel_ is still 0 but names nothing, so it must not be read.
    if (device_.Count(kind_) == 0) return framework::LookupText(ids::text::kNoChannels, 0);
    const framework::EString label(KindLabel());
    switch (kind_) {
    case SimKind::AnalogIn:
        return framework::FormatString("%S %d:%ld", label, channel_,
                                       device_.ReadAnalogInput(channel_));
    case SimKind::AnalogOut:
        return framework::FormatString("%S %d:%ld", label, channel_,
                                       device_.AnalogOutput(channel_));
    case SimKind::DigitalIn:
        return framework::FormatString(
            "%S %d:%T", label, channel_,
            static_cast<int>(text::OnOff(device_.ReadDigitalInput(channel_) != 0)), 0);
    default:
        return framework::FormatString(
            "%S %d:%T", label, channel_,
            static_cast<int>(text::OnOff(device_.DigitalOutput(channel_) != 0)), 0);
    }
}

bool SimPanel::CanEdit() const {
    return (kind_ == SimKind::AnalogIn || kind_ == SimKind::DigitalIn) && device_.Count(kind_) > 0;
}

void SimPanel::Previous() {
    if (CanPrevious()) --channel_;
}

void SimPanel::GetNext() {
    if (CanNext()) ++channel_;
}

bool SimPanel::Jump(int channel) {
    if (channel < 0 || channel >= device_.Count(kind_)) return false;
    channel_ = channel;
    return true;
}

void SimPanel::NextKind() {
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
    // Counts can differ between kinds: channel 7 may exist in one and not in the next.
    channel_ = 0;
}

framework::EString SimPanel::EditPrompt() const {
    return framework::FormatString("%S %d", framework::EString(KindLabel()), channel_);
}

bool SimPanel::ApplyEdit(int32_t value) {
    if (!CanEdit()) return false;
    bool ok = false;
    // An accepted analog value is also pinned, so that a model driving the inputs does not
    // overwrite it. The digital value is checked before its cast, which would turn 256 into 0.
    if (kind_ == SimKind::AnalogIn && value >= 0 && value <= kMaxAnalogEdit)
        ok = device_.SetAnalogInputs(channel_, 1, value) && device_.Pin(channel_, 1);
    else if (kind_ == SimKind::DigitalIn && (value == 0 || value == 1))
        ok = device_.SetDigitalInputs(channel_, 1, static_cast<uint8_t>(value));
    // Once set it stays set: a refused edit after an accepted one must not cancel the save.
    changed_ = changed_ || ok;
    return ok;
}

bool SimPanel::Finish() {
    if (changed_) device_.Save();
    return changed_;
}

} // namespace io
