/*
 * Connects the analog channel logic to an I/O device and to the semaphores that guard it. An input
 * read takes the converter gate, then the read semaphore, waits the settling time and fetches the
 * counts; engineeringValue then applies the offset and the conversion object. An output value
 * passes through the base class's scale into writeHardwareCounts, which clamps and rounds it for
 * the device. Several methods take the channel lock while already holding it, so the access
 * semaphore must let its holder in again.
 */
#include "io/channels/AppAnalogChannels.h"

#include "framework/Kernel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace io {

namespace {

// A channel built without a semaphore skips the locking instead of failing.
void Take(framework::AMXSemaphore* s) {
    if (s) s->Acquire();
}
void Give(framework::AMXSemaphore* s) {
    if (s) s->Release();
}

constexpr int kSettlingTable[AnalogInputChannel::kSettlingSteps] = {33,  67,   133, 267,
                                                                    533, 1067, 2133};

} // namespace

uint16_t OutputCounts(float counts, float low, float high) {
    // NaN is replaced first, because std::clamp would pass it through and converting it to an
    // integer is undefined.
    float c = std::isnan(counts) ? low : std::clamp(counts, low, high);
    // Adding one half and truncating rounds: 186.1 gives 186 and 4094.5 gives 4095. The second
    // clamp keeps the cast defined even when low or high lies outside 16 bits.
    c = std::clamp(c + 0.5f, 0.0f, 65535.0f);
    return static_cast<uint16_t>(c);
}

// ---- AnalogInputChannel ----

AnalogInputChannel::AnalogInputChannel(const framework::EString& name, uint16_t id,
                                       IODevice* device, int adChannel, uint32_t flags,
                                       ChannelSemaphores semaphores, int settlingIndex)
    : AnaInChannel(name, id, flags, "MV"), device_(device), adChannel_(adChannel),
      semaphores_(semaphores), settlingIndex_(settlingIndex) {
    SetClassId(kClassId);
    // The range gives 16 counts per millivolt, so 40000 counts read as 2500 mV. The lock taken
    // inside already works here, since semaphores_ is set before the constructor body runs.
    SetRange(0.0f, 80000.0f, 0.0f, 5000.0f);
    selectSource((flags & flags::kSampled) != 0 ? 1 : 0);
}

void AnalogInputChannel::Lock() const {
    Take(semaphores_.access);
}
void AnalogInputChannel::Unlock() const {
    Give(semaphores_.access);
}
void AnalogInputChannel::beginHardwareRead() {
    Take(semaphores_.read);
}
void AnalogInputChannel::endHardwareRead() {
    Give(semaphores_.read);
}

void AnalogInputChannel::EnterConversion(bool background) {
    if (semaphores_.converter)
        semaphores_.converter->Enter(background ? ADConverterGate::Priority::Background
                                                : ADConverterGate::Priority::Foreground);
}
// Must be given the same priority as EnterConversion, since a foreground Leave is what starts the
// quiet spell.
void AnalogInputChannel::LeaveConversion(bool background) {
    if (semaphores_.converter)
        semaphores_.converter->Leave(background ? ADConverterGate::Priority::Background
                                                : ADConverterGate::Priority::Foreground);
}

int AnalogInputChannel::SettlingMs(int index) {
    // SetSettlingIndex stores any index, so the range is checked here, before the table is read.
    if (index < 0 || index >= kSettlingSteps) return kSettlingTable[0];
    return kSettlingTable[index];
}

float AnalogInputChannel::readHardwareCounts() {
    // The sleep comes before the read so that the input can settle. It also runs without a device,
    // which keeps the background loop from spinning.
    framework::kernel::Sleep(static_cast<uint32_t>(SettlingMs(SettlingIndex())));
    if (device_ == nullptr) return 0.0f;
    return static_cast<float>(device_->ReadAnalogInput(adChannel_));
}

float AnalogInputChannel::engineeringValue(Force force) {
    // The read may sleep through the settling time, so the lock is taken only afterwards, for
    // flags, offset and conversion together.
    float v = readValue(Force{force}, Calibrated::Yes);
    ChannelLock hold(*this);
    const uint32_t f = FlagsLocked();
    if ((f & flags::kSubtractOffset) != 0) v -= offset_;
    if (!conversion_) return v;
    // The polynomial flag is tested first and wins when both are set. A reading of 2500 less an
    // offset of 100 goes in as 2400 here, and as 2.4 in the table case.
    if ((f & flags::kPolynomial) != 0) return conversion_->Convert(v);
    if ((f & flags::kTable) != 0) return conversion_->Convert(v * 0.001f);
    return v;
}

float AnalogInputChannel::FullScale() const {
    ChannelLock hold(*this);
    const float high = UnitsHigh();
    // A high end of 5000 with gain 2 gives 2500; a gain of zero or below leaves it undivided,
    // which avoids a division by zero.
    if ((FlagsLocked() & flags::kGain) != 0 && gain_ > 0.0f) return high / gain_;
    return high;
}

float AnalogInputChannel::Gain() const {
    ChannelLock hold(*this);
    return gain_;
}

void AnalogInputChannel::SetGain(float gain) {
    // Infinity and NaN are ignored and the old gain stays; zero and negative gains are stored, and
    // FullScale deals with them.
    if (!std::isfinite(gain)) return;
    ChannelLock hold(*this);
    gain_ = gain;
}

float AnalogInputChannel::Offset() const {
    ChannelLock hold(*this);
    return offset_;
}

void AnalogInputChannel::SetOffset(float offset) {
    if (!std::isfinite(offset)) return;
    ChannelLock hold(*this);
    offset_ = offset;
}

int AnalogInputChannel::SettlingIndex() const {
    ChannelLock hold(*this);
    return settlingIndex_;
}

void AnalogInputChannel::SetSettlingIndex(int index) {
    ChannelLock hold(*this);
    settlingIndex_ = index;
}

void AnalogInputChannel::SetConversion(AnalogConversionPtr conversion) {
    ChannelLock hold(*this);
    conversion_ = std::move(conversion);
}

AnalogConversionPtr AnalogInputChannel::Conversion() const {
    ChannelLock hold(*this);
    return conversion_;
}

// ---- AnalogOutputChannel ----

AnalogOutputChannel::AnalogOutputChannel(const framework::EString& name, uint16_t id,
                                         IODevice* device, int daChannel, uint32_t flags,
                                         ChannelSemaphores semaphores, AnaInChannel* feedback)
    : AnaOutChannel(name, id, flags, "MV", 0.0f, 4095.0f, -500.0f, 5000.0f), device_(device),
      daChannel_(daChannel), semaphores_(semaphores), feedback_(feedback) {
    SetClassId(kClassId);
    ChannelLock hold(*this);
    // This already writes the output, as SetUnitsRange applies bank 0 with its initial calibrated
    // 0.0. The setValue below then finds the same value and makes no second write.
    SetRangeCode(kRangeFiveVolt);
    setValue(0.0f, 0, Force::No, Calibrated::Yes);
}

void AnalogOutputChannel::Lock() const {
    Take(semaphores_.access);
}
void AnalogOutputChannel::Unlock() const {
    Give(semaphores_.access);
}

bool AnalogOutputChannel::InSignalList() const {
    return (GetFlags() & flags::kOutputListed) != 0;
}

float AnalogOutputChannel::FullScaleOfRange(int code) {
    switch (code) {
    case kRangeTenthVolt:
        return 100.0f;
    case kRangeOneVolt:
        return 1000.0f;
    case kRangeFiveVolt:
        return 5000.0f;
    case kRangeTenVolt:
        return 10000.0f;
    case kRangeCurrent:
        return 5000.0f;
    default:
        return std::numeric_limits<float>::quiet_NaN();
    }
}

int AnalogOutputChannel::RangeCode() const {
    ChannelLock hold(*this);
    return rangeCode_;
}

bool AnalogOutputChannel::SetRangeCode(int code) {
    const float fs = FullScaleOfRange(code);
    // An unknown code is refused before any field changes.
    if (std::isnan(fs)) return false;
    ChannelLock hold(*this);
    rangeCode_ = code;
    // Has to be set before ApplySpanLocked, which reads it.
    fullScale_ = fs;
    calibrated_ = 0;
    outputAdjustment_ = framework::LinearScale();
    ApplySpanLocked();
    // For code 502 the units run from -250 to 5250, so base_ puts 0 mV at 250 / 5500 * 4095, about
    // 186 counts.
    SetUnitsRange(-0.05f * fs, 1.05f * fs);
    return true;
}

void AnalogOutputChannel::ApplySpanLocked() {
    const float span = span_.value;
    spanScale_ = framework::LinearScale();
    // Both sides get the same 5 % margins: a span of 250 on a full scale of 5000 maps -12.5 to
    // -250 and 262.5 to 5250, so 125 becomes 2500.
    spanScale_.SetFromPoints(-0.05f * span, -0.05f * fullScale_, 1.05f * span, 1.05f * fullScale_);
}

float AnalogOutputChannel::FullScale() const {
    ChannelLock hold(*this);
    return fullScale_;
}

bool AnalogOutputChannel::OverRange() const {
    ChannelLock hold(*this);
    return overRange_ != 0;
}

void AnalogOutputChannel::SetOverRange(bool on) {
    ChannelLock hold(*this);
    overRange_ = on ? 1 : 0;
}

bool AnalogOutputChannel::AutoCalibration() const {
    ChannelLock hold(*this);
    return autoCalibration_ != 0;
}

void AnalogOutputChannel::SetAutoCalibration(bool on) {
    ChannelLock hold(*this);
    autoCalibration_ = on ? 1 : 0;
}

bool AnalogOutputChannel::IsCalibrated() const {
    ChannelLock hold(*this);
    return calibrated_ != 0;
}

void AnalogOutputChannel::SetCalibrated(bool on) {
    ChannelLock hold(*this);
    calibrated_ = on ? 1 : 0;
}

framework::LinearScale AnalogOutputChannel::OutputAdjustment() const {
    ChannelLock hold(*this);
    return outputAdjustment_;
}

void AnalogOutputChannel::SetOutputAdjustment(const framework::LinearScale& scale) {
    ChannelLock hold(*this);
    outputAdjustment_ = scale;
}

float AnalogOutputChannel::OutputOffset() const {
    ChannelLock hold(*this);
    return outputAdjustment_.Offset();
}

void AnalogOutputChannel::SetOutputOffset(float offset) {
    if (!std::isfinite(offset)) return;
    ChannelLock hold(*this);
    // Replaces the whole adjustment, so a gain set before is lost.
    outputAdjustment_ = framework::LinearScale(1.0f, offset);
}

framework::LinearScale AnalogOutputChannel::SpanScale() const {
    ChannelLock hold(*this);
    return spanScale_;
}

OutputSpan AnalogOutputChannel::Span() const {
    ChannelLock hold(*this);
    return span_;
}

void AnalogOutputChannel::SetSpan(const OutputSpan& span) {
    ChannelLock hold(*this);
    span_ = span;
    ApplySpanLocked();
}

bool AnalogOutputChannel::autoCalibrate(bool) {
    return false;
}

void AnalogOutputChannel::writeHardwareCounts(float counts) {
    // Without a device nothing is sent, yet the bank keeps its value and counts as written.
    if (device_ == nullptr) return;
    device_->WriteAnalogOutput(daChannel_,
                               OutputCounts(counts, CountsLowLocked(), CountsHighLocked()));
}

// ---- I2CAnalogOutputChannel ----

I2CAnalogOutputChannel::I2CAnalogOutputChannel(const framework::EString& name, IODevice* device,
                                               int daChannel, float countsLow, float countsHigh,
                                               ChannelSemaphores semaphores)
    : AnaOutChannel(name, 0, 0, "MV", countsLow, countsHigh, 0.0f, 5000.0f), device_(device),
      daChannel_(daChannel), semaphores_(semaphores) {
    SetClassId(kClassId);
    // written_ is still 0 here, so this goes through to the write although it equals the initial
    // value.
    setValue(0.0f, 0, Force::No, Calibrated::Yes);
}

void I2CAnalogOutputChannel::Lock() const {
    Take(semaphores_.access);
}
void I2CAnalogOutputChannel::Unlock() const {
    Give(semaphores_.access);
}

void I2CAnalogOutputChannel::writeHardwareCounts(float counts) {
    if (device_ == nullptr) return;
    // The Locked getters fit here because ApplyLocked, the caller, runs under the channel lock.
    device_->WriteAnalogOutput(daChannel_,
                               OutputCounts(counts, CountsLowLocked(), CountsHighLocked()));
}

} // namespace io
