/*
 * Turns hardware counts into units for analog inputs and units into counts for outputs. An input
 * read goes through Convert, which wraps the hardware read in the derived class's hooks, scales
 * the counts and keeps the result in lastValue_; a held input answers from there. An output stores
 * one value per bank, and ApplyLocked sends the selected bank to the hardware. In both classes
 * effective_ is derived from calibration_ and base_, so a change to either must be followed by
 * RecomputeLocked. Outside the constructors, the methods ending in Locked run under the channel
 * lock.
 */
#include "io/channels/AnalogChannels.h"

#include "framework/Format.h"
#include "io/channels/ChannelTexts.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace io {

namespace {

bool ValidBank(int bank) {
    return bank == 0 || bank == 1;
}

// Compares the representation, so 0.0 and -0.0 count as different values and a change between them
// is still written.
bool SameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

framework::LinearScale Composed(const framework::LinearScale& calibration,
                                const framework::LinearScale& base) {
    framework::LinearScale out = calibration;
    out.Compose(base);
    return out;
}

} // namespace

// ---- AnaInChannel ----

AnaInChannel::AnaInChannel(const framework::EString& name, uint16_t id, uint32_t flags,
                           const framework::EString& units)
    : IOChannel(name, id, flags), units_(units) {
    RecomputeLocked();
}

bool AnaInChannel::InSignalList() const {
    return (GetFlags() & flags::kSignalListInput) != 0;
}

framework::EString AnaInChannel::Describe(uint32_t flags) const {
    // readValue updates lastValue_, hence the cast. Without hold this runs a full foreground
    // conversion and waits for it.
    const float v = const_cast<AnaInChannel*>(this)->readValue(Force::No, Calibrated::Yes);
    framework::EString out;
    framework::FormatText(out, ids::text::kAnalogInputFormat, flags, Name(flags), v, units_);
    return out;
}

float AnaInChannel::readValue(Force force, Calibrated calibrated) {
    {
        ChannelLock hold(*this);
        // The held value comes back as last stored, whichever scale the caller asks for; before
        // the first conversion it is 0.0.
        if (force == Force::No && hold_ != 0) return lastValue_;
    }
    return Convert(calibrated == Calibrated::Yes, false);
}

float AnaInChannel::SampleValue() {
    return Convert(true, true);
}

// Takes the converter's turn, then the read hook, and releases them in reverse. The channel lock
// covers only scaling and storing, so other threads can reach the settings during a slow hardware
// read.
float AnaInChannel::Convert(bool calibrated, bool background) {
    EnterConversion(background);
    beginHardwareRead();
    const float counts = readHardwareCounts();
    float value;
    {
        ChannelLock hold(*this);
        value = calibrated ? effective_.Apply(counts) : base_.Apply(counts);
        lastValue_ = value;
    }
    endHardwareRead();
    LeaveConversion(background);
    return value;
}

void AnaInChannel::selectSource(int hold) {
    ChannelLock lock(*this);
    hold_ = hold;
}

int AnaInChannel::Hold() const {
    ChannelLock lock(*this);
    return hold_;
}

void AnaInChannel::setBackgroundSampling(bool on) {
    ChannelLock lock(*this);
    // Both change under one lock: hold without sampling would leave readers on a value that the
    // background no longer refreshes.
    setFlags(on ? flags::kSampled : 0, flags::kSampled);
    hold_ = on ? 1 : 0;
}

void AnaInChannel::SetCalibration(float gain, float offset) {
    ChannelLock lock(*this);
    calibration_.Set(gain, offset);
    RecomputeLocked();
}

void AnaInChannel::GetCalibration(float& gain, float& offset) const {
    ChannelLock lock(*this);
    gain = calibration_.Slope();
    offset = calibration_.Offset();
}

void AnaInChannel::SetRange(float countsLow, float countsHigh, float unitsLow, float unitsHigh) {
    ChannelLock lock(*this);
    countsLow_ = countsLow;
    countsHigh_ = countsHigh;
    unitsLow_ = unitsLow;
    unitsHigh_ = unitsHigh;
    // The scale runs from counts to units through the two end points. lastValue_ is left alone, so
    // a held reading keeps the old scaling until the next conversion.
    base_.SetFromPoints(countsLow, unitsLow, countsHigh, unitsHigh);
    RecomputeLocked();
}

float AnaInChannel::UnitsLow() const {
    ChannelLock lock(*this);
    return unitsLow_;
}

float AnaInChannel::UnitsHigh() const {
    ChannelLock lock(*this);
    return unitsHigh_;
}

void AnaInChannel::RecomputeLocked() {
    effective_ = Composed(calibration_, base_);
}

// ---- AnaOutChannel ----

AnaOutChannel::AnaOutChannel(const framework::EString& name, uint16_t id, uint32_t flags,
                             const framework::EString& units, float countsLow, float countsHigh,
                             float unitsLow, float unitsHigh)
    : IOChannel(name, id, flags), units_(units), countsLow_(countsLow), countsHigh_(countsHigh),
      unitsLow_(unitsLow), unitsHigh_(unitsHigh) {
    // Only the scale is set up here: ApplyLocked calls a pure virtual method, so the first write
    // has to wait for the derived constructor.
    base_.SetFromPoints(unitsLow, countsLow, unitsHigh, countsHigh);
    RecomputeLocked();
}

framework::EString AnaOutChannel::Describe(uint32_t flags) const {
    float v;
    {
        ChannelLock hold(*this);
        v = value_[selected_];
    }
    framework::EString out;
    framework::FormatText(out, ids::text::kAnalogOutputFormat, flags, Name(flags), v, units_);
    return out;
}

void AnaOutChannel::setValue(float value, int bank, Force force, Calibrated calibrated) {
    if (!ValidBank(bank) || std::isnan(value)) return;
    ChannelLock hold(*this);
    // Clamping comes before the comparison: in a range up to 5250, a second 6000 is compared as
    // 5250 and skipped.
    if (calibrated == Calibrated::Yes) value = std::clamp(value, unitsLow_, unitsHigh_);
    const uint8_t cal = calibrated == Calibrated::Yes ? 1 : 0;
    // written_ lets the first call through even when it matches the initial 0.0, so that the
    // hardware gets a defined output.
    if (force == Force::No && written_ != 0 && SameBits(value, value_[bank]) &&
        cal == calibrated_[bank])
        return;
    value_[bank] = value;
    calibrated_[bank] = cal;
    if (bank == selected_) ApplyLocked();
}

void AnaOutChannel::selectSource(int bank) {
    if (!ValidBank(bank)) return;
    ChannelLock hold(*this);
    if (written_ != 0 && bank == selected_) return;
    selected_ = bank;
    ApplyLocked();
}

float AnaOutChannel::ValueOfBank(int bank) const {
    if (!ValidBank(bank)) return 0.0f;
    ChannelLock hold(*this);
    return value_[bank];
}

bool AnaOutChannel::CalibratedOfBank(int bank) const {
    if (!ValidBank(bank)) return false;
    ChannelLock hold(*this);
    return calibrated_[bank] != 0;
}

int AnaOutChannel::selectedBank() const {
    ChannelLock hold(*this);
    return selected_;
}

void AnaOutChannel::SetUnitsRange(float low, float high) {
    ChannelLock hold(*this);
    unitsLow_ = low;
    unitsHigh_ = high;
    base_.SetFromPoints(low, countsLow_, high, countsHigh_);
    RecomputeLocked();
    // The stored bank values are not clamped again, but the output is rewritten at once, since the
    // same value now stands for other counts.
    ApplyLocked();
}

void AnaOutChannel::SetCalibration(float gain, float offset) {
    ChannelLock hold(*this);
    calibration_.Set(gain, offset);
    RecomputeLocked();
    ApplyLocked();
}

void AnaOutChannel::GetCalibration(float& gain, float& offset) const {
    ChannelLock hold(*this);
    gain = calibration_.Slope();
    offset = calibration_.Offset();
}

float AnaOutChannel::UnitsLow() const {
    ChannelLock hold(*this);
    return unitsLow_;
}

float AnaOutChannel::HighLimit() const {
    ChannelLock hold(*this);
    return unitsHigh_;
}

float AnaOutChannel::CountsLow() const {
    ChannelLock hold(*this);
    return countsLow_;
}

float AnaOutChannel::CountsHigh() const {
    ChannelLock hold(*this);
    return countsHigh_;
}

bool AnaOutChannel::Written() const {
    ChannelLock hold(*this);
    return written_ != 0;
}

void AnaOutChannel::RecomputeLocked() {
    effective_ = Composed(calibration_, base_);
}

void AnaOutChannel::ApplyLocked() {
    const float v = value_[selected_];
    // Each bank remembers whether its value was set calibrated, so switching banks also switches
    // the scale.
    const float counts = calibrated_[selected_] != 0 ? effective_.Apply(v) : base_.Apply(v);
    writeHardwareCounts(counts);
    written_ = 1;
}

} // namespace io
