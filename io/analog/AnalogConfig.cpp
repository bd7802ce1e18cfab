#include "io/analog/AnalogConfig.h"

#include "framework/AMXSemaphore.h"
#include "framework/Archive.h"
#include "framework/Format.h"
#include "framework/Kernel.h"
#include "framework/LinearScale.h"
#include "framework/TextLookup.h"
#include "ids/TextStrings.h"
#include "io/channels/AppAnalogChannels.h"
#include "io/channels/IOChannel.h"
#include "storage/ConfigRecord.h"
#include "storage/RecordName.h"
#include "storage/SerialArchive.h"

#include <cmath>

namespace analog {
namespace {

constexpr float kReference = 4096.0f;
constexpr float kSpanFraction = 0.9f;
constexpr float kFeedbackFraction = 0.9f;
// The output and its read-back path settle before the first read.
constexpr uint32_t kOutputSettleMs = 500;
constexpr float kMinGain = 0.05f; // the gain entry's range
constexpr float kMaxGain = 10.0f;

namespace text = ::ids::text;

bool ValidLimit(float v) {
    return v >= kMinLimit && v <= kMaxLimit;
}

bool KnownRange(uint16_t code) {
    return code == kRange5V || code == kRange10V || code == kRangeBipolar5V;
}

bool ValidScale(float slope, float offset) {
    return std::isfinite(slope) && std::isfinite(offset) && slope != 0.0f;
}

// Percent of full scale by which `reading` misses `target`.
float Deviation(float target, float reading, float fullScale) {
    return std::fabs(target - reading) / fullScale * 100.0f;
}

EString Formatted(uint16_t id, const EString& name) {
    EString out;
    Format(out, LookupText(id, 0).c_str(), name);
    return out;
}

float InputFullScale(AnaInChannel* input) {
    if (auto* app = dynamic_cast<AnalogInputChannel*>(input)) return app->fullScale();
    return input ? input->unitsHigh() : NAN;
}

struct InputPart {
    float gain, slope, offset;
};

struct OutputPart {
    uint16_t range;
    uint8_t overRange, autoCal, calibrated;
    float adjSlope, adjOffset, calSlope, calOffset;
};

} // namespace

void SetOutputCalibration(AnalogOutputChannel& output, const LinearScale& mv) {
    const float low = output.unitsLow();
    const float span = output.highLimit() - low;
    if (!(span != 0.0f)) return;
    const float perMv = (output.countsHigh() - output.countsLow()) / span;
    const float base0 = output.countsLow() - low * perMv;
    output.setCalibration(mv.Slope(), perMv * mv.Offset() + base0 * (1.0f - mv.Slope()));
}

float MeanOfReads(const std::function<float()>& read, int count) {
    read(); // the converter settles on the first
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
        sum += read();
    return count > 0 ? sum / static_cast<float>(count) : NAN;
}

AnalogConfig::AnalogConfig(AnalogChannels channels) : channels_(std::move(channels)) {}

ADSettings AnalogConfig::adSettings() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return ad_;
}

DASettings AnalogConfig::daSettings() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return da_;
}

bool AnalogConfig::setACFrequency(uint16_t code) {
    if (code != k50Hz && code != k60Hz) return false;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        ad_.acFrequency = code;
        ad_.calibrated = false;
    }
    applyADRange();
    return true;
}

bool AnalogConfig::setADRange(uint16_t code) {
    if (!KnownRange(code)) return false;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        ad_.range = code;
        ad_.calibrated = false;
    }
    applyADRange();
    return true;
}

bool AnalogConfig::setADLimits(float offsetLimit, float slopeLimit) {
    if (!ValidLimit(offsetLimit) || !ValidLimit(slopeLimit)) return false;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ad_.offsetLimit = offsetLimit;
    ad_.slopeLimit = slopeLimit;
    return true;
}

bool AnalogConfig::setDALimits(float offsetLimit, float slopeLimit) {
    if (!ValidLimit(offsetLimit) || !ValidLimit(slopeLimit)) return false;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    da_.offsetLimit = offsetLimit;
    da_.slopeLimit = slopeLimit;
    return true;
}

void AnalogConfig::applyADRange() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!KnownRange(ad_.range)) ad_.range = kRange5V;
    const float counts = (ad_.acFrequency & k60Hz) ? 80000.0f : 96000.0f;
    float low = 0.0f, high = 5000.0f;
    if (ad_.range == kRangeBipolar5V) low = -5000.0f;
    if (ad_.range == kRange10V) high = 10000.0f;
    for (AnalogInputChannel* input : channels_.inputs) {
        const float g = (input->flags() & ioflags::kGain) ? input->gain() : 1.0f;
        input->setRange(0.0f, counts, low * g, high * g);
    }
}

bool AnalogConfig::takeCalibrationLock() {
    return !channels_.calibrationLock ||
           channels_.calibrationLock->AcquireWait(kCalibrationWaitMs) == 0;
}

void AnalogConfig::giveCalibrationLock() {
    if (channels_.calibrationLock) channels_.calibrationLock->Release();
}

void AnalogConfig::show(const EString& text) const {
    if (show_) show_(text);
}

void AnalogConfig::showResult(const EString& text) const {
    if (showResult_)
        showResult_(text);
    else
        show(text);
}

bool AnalogConfig::calibrateAD(bool interactive) {
    AnalogInputChannel* ground = channels_.refGround;
    AnalogInputChannel* ref = channels_.ref4096;
    if (!ground || !ref || !takeCalibrationLock()) return false;
    const float fullScale = ground->fullScale();
    if (interactive) show(LookupText(text::kADZero, 0));
    const float zero =
        MeanOfReads([ground] { return ground->readValue(Force::Yes, Calibrated::No); }, kReads);
    if (interactive) show(LookupText(text::kADSpan, 0));
    const float span =
        MeanOfReads([ref] { return ref->readValue(Force::Yes, Calibrated::No); }, kReads);
    const ADSettings s = adSettings();
    const bool accepted = fullScale > 0.0f && Deviation(0.0f, zero, fullScale) <= s.offsetLimit &&
                          Deviation(kReference, span, fullScale) <= s.slopeLimit;
    LinearScale scale;
    const bool ok = accepted && scale.SetFromPoints(zero, 0.0f, span, kReference);
    if (ok) {
        for (AnalogInputChannel* input : channels_.inputs)
            input->setCalibration(scale.Slope(), scale.Offset());
    } else if (interactive) {
        showResult(LookupText(text::kADError, 0));
    }
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        ad_.calibrated = ok;
    }
    if (ok && fs_) saveADC(*fs_);
    giveCalibrationLock();
    return ok;
}

bool AnalogConfig::autoCalibrate(AnalogOutputChannel& output, bool interactive) {
    if (!takeCalibrationLock()) return false;
    const bool ok = autoCalibrateLocked(output, interactive);
    output.selectSource(0);
    output.setCalibrated(ok);
    giveCalibrationLock();
    return ok;
}

// Automatic on "CURR" or with auto-calibration on, then on "CURR" the
// adjustment by hand; by hand against a meter otherwise (interactive only).
bool AnalogConfig::autoCalibrateLocked(AnalogOutputChannel& output, bool interactive) {
    const bool current = output.rangeCode() == AnalogOutputChannel::kRangeCurrent;
    if (!current && !output.autoCalibration()) return interactive && manualVoltage(output);
    const bool ok = automaticPart(output, interactive);
    return current && interactive ? manualCurrent(output) : ok;
}

// The read-back input against 0 and 90 % of full scale (no more than the
// input can read).
bool AnalogConfig::automaticPart(AnalogOutputChannel& output, bool interactive) {
    AnaInChannel* feedback = output.feedback();
    if (!feedback) return false;
    const float fullScale = output.fullScale();
    const float target =
        std::fmin(kSpanFraction * fullScale, InputFullScale(feedback) * kFeedbackFraction);
    if (interactive) show(Formatted(text::kAutoCalibrating, output.PrimaryName()));
    auto readAt = [&](float value) {
        output.setValue(value, 1, Force::Yes, Calibrated::No);
        output.selectSource(1);
        kernel::Sleep(kOutputSettleMs);
        return MeanOfReads([feedback] { return feedback->readValue(Force::Yes, Calibrated::Yes); },
                           kReads);
    };
    const float zero = readAt(0.0f);
    const float span = readAt(target);
    const DASettings s = daSettings();
    LinearScale scale;
    const bool ok = fullScale > 0.0f && Deviation(0.0f, zero, fullScale) <= s.offsetLimit &&
                    Deviation(target, span, fullScale) <= s.slopeLimit &&
                    scale.SetFromPoints(zero, 0.0f, span, target);
    if (ok)
        SetOutputCalibration(output, scale);
    else if (interactive)
        showResult(Formatted(text::kDACalError, output.PrimaryName()));
    return ok;
}

bool AnalogConfig::calibrateAllDA(bool interactive) {
    if (!takeCalibrationLock()) return false;
    bool any = false;
    for (AnalogOutputChannel* output : channels_.outputs) {
        if (output->autoCalibration() &&
            output->rangeCode() != AnalogOutputChannel::kRangeCurrent) {
            any = autoCalibrate(*output, interactive) || any;
        } else if (interactive) {
            showResult(Formatted(text::kNotAutoCal, output->PrimaryName()));
        }
    }
    recomputeAllCalibrated();
    giveCalibrationLock();
    return any;
}

bool AnalogConfig::adCalibrated() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return ad_.calibrated;
}

bool AnalogConfig::allDACalibrated() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return da_.allCalibrated;
}

void AnalogConfig::recomputeAllCalibrated() {
    bool all = true;
    for (AnalogOutputChannel* output : channels_.outputs)
        all = all && output->isCalibrated();
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    da_.allCalibrated = all;
}

void AnalogConfig::setAllOutputs(float value, int bank) {
    for (AnalogOutputChannel* output : channels_.outputs) {
        output->setValue(value, bank, Force::No, Calibrated::Yes);
        output->selectSource(bank);
    }
}

// ---------------------------------------------------------------------------
// Records

void AnalogConfig::storeADC(Archive& archive) const {
    const ADSettings s = adSettings();
    archive.WriteU16(s.acFrequency);
    archive.WriteU16(s.range);
    archive.WriteFloat(s.slopeLimit);
    archive.WriteFloat(s.offsetLimit);
    archive.WriteU8(s.calibrated ? 1 : 0);
    for (AnalogInputChannel* input : channels_.inputs) {
        float slope = 1.0f, offset = 0.0f;
        input->getCalibration(slope, offset);
        archive.WriteFloat(input->gain());
        archive.WriteFloat(slope);
        archive.WriteFloat(offset);
    }
}

bool AnalogConfig::loadADC(Archive& archive) {
    ADSettings s;
    s.acFrequency = archive.ReadU16();
    s.range = archive.ReadU16();
    s.slopeLimit = archive.ReadFloat();
    s.offsetLimit = archive.ReadFloat();
    s.calibrated = archive.ReadU8() != 0;
    std::vector<InputPart> parts(channels_.inputs.size());
    for (InputPart& p : parts) {
        p.gain = archive.ReadFloat();
        p.slope = archive.ReadFloat();
        p.offset = archive.ReadFloat();
    }
    if (archive.HasError()) return false;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (s.acFrequency == k50Hz || s.acFrequency == k60Hz) ad_.acFrequency = s.acFrequency;
        ad_.range = KnownRange(s.range) ? s.range : kRange5V;
        if (ValidLimit(s.slopeLimit)) ad_.slopeLimit = s.slopeLimit;
        if (ValidLimit(s.offsetLimit)) ad_.offsetLimit = s.offsetLimit;
        ad_.calibrated = s.calibrated;
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        AnalogInputChannel* input = channels_.inputs[i];
        if (parts[i].gain >= kMinGain && parts[i].gain <= kMaxGain) input->setGain(parts[i].gain);
        if (ValidScale(parts[i].slope, parts[i].offset))
            input->setCalibration(parts[i].slope, parts[i].offset);
    }
    return true;
}

void AnalogConfig::storeDAC(Archive& archive) const {
    const DASettings s = daSettings();
    archive.WriteFloat(s.slopeLimit);
    archive.WriteFloat(s.offsetLimit);
    for (AnalogOutputChannel* output : channels_.outputs) {
        const LinearScale adj = output->outputAdjustment();
        float slope = 1.0f, offset = 0.0f;
        output->getCalibration(slope, offset);
        archive.WriteU16(static_cast<uint16_t>(output->rangeCode()));
        archive.WriteU8(output->overRange() ? 1 : 0);
        archive.WriteU8(output->autoCalibration() ? 1 : 0);
        archive.WriteU8(output->isCalibrated() ? 1 : 0);
        archive.WriteFloat(adj.Slope());
        archive.WriteFloat(adj.Offset());
        archive.WriteFloat(slope);
        archive.WriteFloat(offset);
    }
}

bool AnalogConfig::loadDAC(Archive& archive) {
    const float slopeLimit = archive.ReadFloat();
    const float offsetLimit = archive.ReadFloat();
    std::vector<OutputPart> parts(channels_.outputs.size());
    for (OutputPart& p : parts) {
        p.range = archive.ReadU16();
        p.overRange = archive.ReadU8();
        p.autoCal = archive.ReadU8();
        p.calibrated = archive.ReadU8();
        p.adjSlope = archive.ReadFloat();
        p.adjOffset = archive.ReadFloat();
        p.calSlope = archive.ReadFloat();
        p.calOffset = archive.ReadFloat();
    }
    if (archive.HasError()) return false;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (ValidLimit(slopeLimit)) da_.slopeLimit = slopeLimit;
        if (ValidLimit(offsetLimit)) da_.offsetLimit = offsetLimit;
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        AnalogOutputChannel& output = *channels_.outputs[i];
        const OutputPart& p = parts[i];
        // The range first: a new code resets the adjustment and calibrated byte.
        if (p.range != output.rangeCode()) output.setRangeCode(p.range);
        output.setOverRange(p.overRange != 0);
        output.setAutoCalibration(p.autoCal != 0);
        if (ValidScale(p.adjSlope, p.adjOffset))
            output.setOutputAdjustment(LinearScale(p.adjSlope, p.adjOffset));
        if (ValidScale(p.calSlope, p.calOffset)) output.setCalibration(p.calSlope, p.calOffset);
        output.setCalibrated(p.calibrated != 0);
    }
    recomputeAllCalibrated();
    return true;
}

EString AnalogConfig::adcRecordName() const {
    return storage::KeyedRecordName("CONFIG", "ADC", channels_.channelChecksum, kRecordVersion);
}

EString AnalogConfig::dacRecordName() const {
    return storage::KeyedRecordName("CONFIG", "DAC", channels_.channelChecksum, kRecordVersion);
}

int AnalogConfig::saveADC(FileSystem& fs) const {
    storage::ConfigRecord record(fs, adcRecordName());
    return record.Save([this](SerialArchive& a) { storeADC(a); });
}

int AnalogConfig::saveDAC(FileSystem& fs) const {
    storage::ConfigRecord record(fs, dacRecordName());
    return record.Save([this](SerialArchive& a) { storeDAC(a); });
}

// The record is read whole into memory first, so a short or damaged one
// changes nothing.
int AnalogConfig::loadADC(FileSystem& fs) {
    storage::ConfigRecord record(fs, adcRecordName());
    bool ok = false;
    const int st = record.Load([this, &ok](SerialArchive& a) { ok = loadADC(a); });
    return st == 0 && !ok ? 8 : st;
}

int AnalogConfig::loadDAC(FileSystem& fs) {
    storage::ConfigRecord record(fs, dacRecordName());
    bool ok = false;
    const int st = record.Load([this, &ok](SerialArchive& a) { ok = loadDAC(a); });
    return st == 0 && !ok ? 8 : st;
}

} // namespace analog
