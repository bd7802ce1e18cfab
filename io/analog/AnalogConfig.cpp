/*
 * Calibrates the analog inputs against two references and the outputs against a read-back input,
 * and keeps the results in two configuration records. The settings in ad_ and da_ are guarded by
 * mutex_, while the calibration lock keeps whole runs apart; mutex_ is not held during the slow
 * reads. Outputs are measured through calibrated inputs, so an error in the input calibration
 * carries over into them. The Store and Load methods must agree field by field, as the records
 * carry no field names or channel counts.
 */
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

namespace io {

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

// Both ends are allowed. NaN fails the comparisons, so a damaged record cannot bring one in.
bool ValidLimit(float v) {
    return v >= kMinLimit && v <= kMaxLimit;
}

bool KnownRange(uint16_t code) {
    return code == kRange5V || code == kRange10V || code == kRangeBipolar5V;
}

// A zero slope would turn every reading into the same value, so it is refused along with NaN and
// infinity.
bool ValidScale(float slope, float offset) {
    return std::isfinite(slope) && std::isfinite(offset) && slope != 0.0f;
}

// Percent of full scale by which `reading` misses `target`.
float Deviation(float target, float reading, float fullScale) {
    return std::fabs(target - reading) / fullScale * 100.0f;
}

framework::EString Formatted(uint16_t id, const framework::EString& name) {
    framework::EString out;
    framework::Format(out, framework::LookupText(id, 0).c_str(), name);
    return out;
}

// An AnalogInputChannel reports its own full scale, other inputs their upper units limit, and a
// null input gives NaN.
float InputFullScale(AnaInChannel* input) {
    if (auto* app = dynamic_cast<AnalogInputChannel*>(input)) return app->FullScale();
    return input ? input->UnitsHigh() : NAN;
}

// One input's stored values, held here until the whole record has been read without error.
struct InputPart {
    float gain, slope, offset;
};

// The same holding place for one output; the members stand in record order.
struct OutputPart {
    uint16_t range;
    uint8_t overRange, autoCal, calibrated;
    float adjSlope, adjOffset, calSlope, calOffset;
};

} // namespace

// Turns a correction line in units into one in counts. Units map to counts as units * perMv +
// base0, and the correction is applied inside that mapping. With units 0 to 5000 on counts 100 to
// 4100, perMv is 0.8 and base0 is 100; a line of slope 1.01 and offset -5 becomes slope 1.01 and
// offset -4 - 1 = -5 counts.
void SetOutputCalibration(AnalogOutputChannel& output, const framework::LinearScale& mv) {
    const float low = output.UnitsLow();
    const float span = output.HighLimit() - low;
    // With a zero span there are no counts per unit to compute, so the present calibration stays.
    if (!(span != 0.0f)) return;
    const float perMv = (output.CountsHigh() - output.CountsLow()) / span;
    const float base0 = output.CountsLow() - low * perMv;
    output.SetCalibration(mv.Slope(), perMv * mv.Offset() + base0 * (1.0f - mv.Slope()));
}

// Calls read count + 1 times and averages all but the first. A count of zero or less gives NaN,
// which then fails the callers' limit checks.
float MeanOfReads(const std::function<float()>& read, int count) {
    read(); // the converter settles on the first
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
        sum += read();
    return count > 0 ? sum / static_cast<float>(count) : NAN;
}

AnalogConfig::AnalogConfig(AnalogChannels channels) : channels_(std::move(channels)) {}

ADSettings AnalogConfig::AdSettings() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return ad_;
}

DASettings AnalogConfig::DaSettings() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return da_;
}

// The frequency decides the count range in ApplyADRange, so a change makes the earlier calibration
// invalid. An unknown code changes nothing.
bool AnalogConfig::SetACFrequency(uint16_t code) {
    if (code != k50Hz && code != k60Hz) return false;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        ad_.acFrequency = code;
        ad_.calibrated = false;
    }
    ApplyADRange();
    return true;
}

bool AnalogConfig::SetADRange(uint16_t code) {
    if (!KnownRange(code)) return false;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        ad_.range = code;
        ad_.calibrated = false;
    }
    ApplyADRange();
    return true;
}

bool AnalogConfig::SetADLimits(float offsetLimit, float slopeLimit) {
    // Both limits are checked before either is stored, so a bad pair leaves the old one whole.
    if (!ValidLimit(offsetLimit) || !ValidLimit(slopeLimit)) return false;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ad_.offsetLimit = offsetLimit;
    ad_.slopeLimit = slopeLimit;
    return true;
}

bool AnalogConfig::SetDALimits(float offsetLimit, float slopeLimit) {
    if (!ValidLimit(offsetLimit) || !ValidLimit(slopeLimit)) return false;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    da_.offsetLimit = offsetLimit;
    da_.slopeLimit = slopeLimit;
    return true;
}

// Gives every input its count range and units range from the settings. The units limits are
// multiplied by the gain where the input has the gain flag: the bipolar range with gain 0.5 gives
// -2500 to 2500, and without the flag it stays at -5000 to 5000.
void AnalogConfig::ApplyADRange() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!KnownRange(ad_.range)) ad_.range = kRange5V;
    const float counts = (ad_.acFrequency & k60Hz) ? 80000.0f : 96000.0f;
    float low = 0.0f, high = 5000.0f;
    if (ad_.range == kRangeBipolar5V) low = -5000.0f;
    if (ad_.range == kRange10V) high = 10000.0f;
    for (AnalogInputChannel* input : channels_.inputs) {
        const float g = (input->GetFlags() & flags::kGain) ? input->Gain() : 1.0f;
        input->SetRange(0.0f, counts, low * g, high * g);
    }
}

// Returns true when the lock is held or when none is configured; a timeout gives false. Each true
// needs one GiveCalibrationLock. CalibrateAllDA holds the lock while autoCalibrate takes it again,
// so the semaphore must allow that nested acquire.
bool AnalogConfig::TakeCalibrationLock() {
    return !channels_.calibrationLock ||
           channels_.calibrationLock->AcquireWait(kCalibrationWaitMs) == 0;
}

void AnalogConfig::GiveCalibrationLock() {
    if (channels_.calibrationLock) channels_.calibrationLock->Release();
}

void AnalogConfig::Show(const framework::EString& text) const {
    if (show_) show_(text);
}

void AnalogConfig::ShowResult(const framework::EString& text) const {
    if (showResult_)
        showResult_(text);
    else
        Show(text);
}

// Reads the ground and reference inputs and fits the line that maps them to 0 and 4096, then gives
// it to every input. Readings of 8 and 4104 give slope 1 and offset -8. When the readings are
// refused the inputs keep their old calibration but ad_.calibrated becomes false; without the two
// inputs or the lock nothing changes.
bool AnalogConfig::CalibrateAD(bool interactive) {
    AnalogInputChannel* ground = channels_.refGround;
    AnalogInputChannel* ref = channels_.ref4096;
    if (!ground || !ref || !TakeCalibrationLock()) return false;
    const float fullScale = ground->FullScale();
    if (interactive) Show(framework::LookupText(text::kADZero, 0));
    // Uncalibrated reads, because the new line replaces the old one and must not be fitted on top
    // of it.
    const float zero =
        MeanOfReads([ground] { return ground->readValue(Force::Yes, Calibrated::No); }, kReads);
    if (interactive) Show(framework::LookupText(text::kADSpan, 0));
    const float span =
        MeanOfReads([ref] { return ref->readValue(Force::Yes, Calibrated::No); }, kReads);
    const ADSettings s = AdSettings();
    // Full scale is tested first because Deviation divides by it. At 5000, a zero reading of 25
    // misses by 0.5 percent and passes only if offsetLimit is at least that.
    const bool accepted = fullScale > 0.0f && Deviation(0.0f, zero, fullScale) <= s.offsetLimit &&
                          Deviation(kReference, span, fullScale) <= s.slopeLimit;
    framework::LinearScale scale;
    const bool ok = accepted && scale.SetFromPoints(zero, 0.0f, span, kReference);
    if (ok) {
        for (AnalogInputChannel* input : channels_.inputs)
            input->SetCalibration(scale.Slope(), scale.Offset());
    } else if (interactive) {
        ShowResult(framework::LookupText(text::kADError, 0));
    }
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        ad_.calibrated = ok;
    }
    // The save follows the flag update because StoreADC writes the flag into the record.
    if (ok && fs_) SaveADC(*fs_);
    GiveCalibrationLock();
    return ok;
}

// Runs one output's calibration under the lock and records the outcome, so a failed run clears an
// earlier calibrated flag. A lock timeout leaves the output untouched.
bool AnalogConfig::autoCalibrate(AnalogOutputChannel& output, bool interactive) {
    if (!TakeCalibrationLock()) return false;
    const bool ok = AutoCalibrateLocked(output, interactive);
    // The automatic part leaves source 1 selected, so the output is switched back whether the run
    // succeeded or not.
    output.selectSource(0);
    output.SetCalibrated(ok);
    GiveCalibrationLock();
    return ok;
}

// Automatic on "CURR" or with auto-calibration on, then on "CURR" the
// adjustment by hand; by hand against a meter otherwise (interactive only).
bool AnalogConfig::AutoCalibrateLocked(AnalogOutputChannel& output, bool interactive) {
    const bool current = output.RangeCode() == AnalogOutputChannel::kRangeCurrent;
    if (!current && !output.AutoCalibration()) return interactive && ManualVoltage(output);
    const bool ok = AutomaticPart(output, interactive);
    // On the current range an interactive run returns the result of the adjustment by hand, which
    // takes place even if the automatic part failed.
    return current && interactive ? ManualCurrent(output) : ok;
}

// The read-back input against 0 and 90 % of full scale (no more than the
// input can read).
bool AnalogConfig::AutomaticPart(AnalogOutputChannel& output, bool interactive) {
    AnaInChannel* feedback = output.Feedback();
    if (!feedback) return false;
    const float fullScale = output.FullScale();
    // The smaller of the two wins: an output of 10000 read by an input of 5000 is tested at 4500,
    // not 9000.
    const float target =
        std::fmin(kSpanFraction * fullScale, InputFullScale(feedback) * kFeedbackFraction);
    if (interactive) Show(Formatted(text::kAutoCalibrating, output.PrimaryName()));
    // Writes the raw value to bank 1 before selecting that bank, waits for it to settle, and reads
    // it back with the input's own calibration applied. Bank 0 is not written.
    auto readAt = [&](float value) {
        output.setValue(value, 1, Force::Yes, Calibrated::No);
        output.selectSource(1);
        framework::kernel::Sleep(kOutputSettleMs);
        return MeanOfReads([feedback] { return feedback->readValue(Force::Yes, Calibrated::Yes); },
                           kReads);
    };
    const float zero = readAt(0.0f);
    const float span = readAt(target);
    const DASettings s = DaSettings();
    framework::LinearScale scale;
    // The line maps readings to the values that were set. With a target of 4500, readings of 10
    // and 4510 give slope 1 and offset -10, which SetOutputCalibration converts to counts.
    const bool ok = fullScale > 0.0f && Deviation(0.0f, zero, fullScale) <= s.offsetLimit &&
                    Deviation(target, span, fullScale) <= s.slopeLimit &&
                    scale.SetFromPoints(zero, 0.0f, span, target);
    if (ok)
        SetOutputCalibration(output, scale);
    else if (interactive)
        ShowResult(Formatted(text::kDACalError, output.PrimaryName()));
    return ok;
}

// Returns true if at least one output was calibrated, not only when all were. The lock is held
// over the whole loop, so no other run that takes it comes between two outputs.
bool AnalogConfig::CalibrateAllDA(bool interactive) {
    if (!TakeCalibrationLock()) return false;
    bool any = false;
    for (AnalogOutputChannel* output : channels_.outputs) {
        if (output->AutoCalibration() &&
            output->RangeCode() != AnalogOutputChannel::kRangeCurrent) {
            // The call stands left of the || so that it still runs once any is true.
            any = autoCalibrate(*output, interactive) || any;
        } else if (interactive) {
            ShowResult(Formatted(text::kNotAutoCal, output->PrimaryName()));
        }
    }
    RecomputeAllCalibrated();
    GiveCalibrationLock();
    return any;
}

bool AnalogConfig::AdCalibrated() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return ad_.calibrated;
}

bool AnalogConfig::AllDACalibrated() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return da_.allCalibrated;
}

// True for an empty output list. Outputs that CalibrateAllDA skips count too, so one uncalibrated
// current output makes the result false.
void AnalogConfig::RecomputeAllCalibrated() {
    bool all = true;
    for (AnalogOutputChannel* output : channels_.outputs)
        all = all && output->IsCalibrated();
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    da_.allCalibrated = all;
}

void AnalogConfig::SetAllOutputs(float value, int bank) {
    for (AnalogOutputChannel* output : channels_.outputs) {
        // The bank gets its value before it is selected, so the output does not switch to an older
        // one.
        output->setValue(value, bank, Force::No, Calibrated::Yes);
        output->selectSource(bank);
    }
}

// ---------------------------------------------------------------------------
// Records

void AnalogConfig::StoreADC(framework::Archive& archive) const {
    const ADSettings s = AdSettings();
    archive.WriteU16(s.acFrequency);
    archive.WriteU16(s.range);
    archive.WriteFloat(s.slopeLimit);
    archive.WriteFloat(s.offsetLimit);
    archive.WriteU8(s.calibrated ? 1 : 0);
    for (AnalogInputChannel* input : channels_.inputs) {
        float slope = 1.0f, offset = 0.0f;
        input->GetCalibration(slope, offset);
        archive.WriteFloat(input->Gain());
        archive.WriteFloat(slope);
        archive.WriteFloat(offset);
    }
}

bool AnalogConfig::LoadADC(framework::Archive& archive) {
    ADSettings s;
    s.acFrequency = archive.ReadU16();
    s.range = archive.ReadU16();
    s.slopeLimit = archive.ReadFloat();
    s.offsetLimit = archive.ReadFloat();
    s.calibrated = archive.ReadU8() != 0;
    // The number of entries comes from the present channel list, not from the record.
    std::vector<InputPart> parts(channels_.inputs.size());
    for (InputPart& p : parts) {
        p.gain = archive.ReadFloat();
        p.slope = archive.ReadFloat();
        p.offset = archive.ReadFloat();
    }
    // One check after all the reads is enough, as nothing has been applied yet.
    if (archive.HasError()) return false;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        // Bad values are handled one by one: an unknown frequency or a limit out of range keeps
        // the current setting, while an unknown range becomes 5 V.
        if (s.acFrequency == k50Hz || s.acFrequency == k60Hz) ad_.acFrequency = s.acFrequency;
        ad_.range = KnownRange(s.range) ? s.range : kRange5V;
        if (ValidLimit(s.slopeLimit)) ad_.slopeLimit = s.slopeLimit;
        if (ValidLimit(s.offsetLimit)) ad_.offsetLimit = s.offsetLimit;
        ad_.calibrated = s.calibrated;
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        AnalogInputChannel* input = channels_.inputs[i];
        // A gain outside 0.05 to 10, or NaN, leaves the input's gain alone. ApplyADRange is a
        // separate step that is not called here, although it depends on range and gain.
        if (parts[i].gain >= kMinGain && parts[i].gain <= kMaxGain) input->SetGain(parts[i].gain);
        if (ValidScale(parts[i].slope, parts[i].offset))
            input->SetCalibration(parts[i].slope, parts[i].offset);
    }
    return true;
}

void AnalogConfig::StoreDAC(framework::Archive& archive) const {
    const DASettings s = DaSettings();
    archive.WriteFloat(s.slopeLimit);
    archive.WriteFloat(s.offsetLimit);
    for (AnalogOutputChannel* output : channels_.outputs) {
        const framework::LinearScale adj = output->OutputAdjustment();
        float slope = 1.0f, offset = 0.0f;
        output->GetCalibration(slope, offset);
        archive.WriteU16(static_cast<uint16_t>(output->RangeCode()));
        archive.WriteU8(output->OverRange() ? 1 : 0);
        archive.WriteU8(output->AutoCalibration() ? 1 : 0);
        archive.WriteU8(output->IsCalibrated() ? 1 : 0);
        archive.WriteFloat(adj.Slope());
        archive.WriteFloat(adj.Offset());
        archive.WriteFloat(slope);
        archive.WriteFloat(offset);
    }
}

// Reads everything into local parts first and touches settings and outputs only if the archive
// reports no error.
bool AnalogConfig::LoadDAC(framework::Archive& archive) {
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
        if (p.range != output.RangeCode()) output.SetRangeCode(p.range);
        output.SetOverRange(p.overRange != 0);
        output.SetAutoCalibration(p.autoCal != 0);
        if (ValidScale(p.adjSlope, p.adjOffset))
            output.SetOutputAdjustment(framework::LinearScale(p.adjSlope, p.adjOffset));
        if (ValidScale(p.calSlope, p.calOffset)) output.SetCalibration(p.calSlope, p.calOffset);
        // The flag comes last, so that no setter above can overwrite the stored value.
        output.SetCalibrated(p.calibrated != 0);
    }
    // The overall flag is not in the record and has to be derived from the outputs just loaded.
    RecomputeAllCalibrated();
    return true;
}

// The checksum ties a record to its channel list, since the record itself holds no count. A
// changed field layout needs a new kRecordVersion.
framework::EString AnalogConfig::AdcRecordName() const {
    return storage::KeyedRecordName("CONFIG", "ADC", channels_.channelChecksum, kRecordVersion);
}

framework::EString AnalogConfig::DacRecordName() const {
    return storage::KeyedRecordName("CONFIG", "DAC", channels_.channelChecksum, kRecordVersion);
}

int AnalogConfig::SaveADC(storage::FileSystem& fs) const {
    storage::ConfigRecord record(fs, AdcRecordName());
    return record.Save([this](storage::SerialArchive& a) { StoreADC(a); });
}

int AnalogConfig::SaveDAC(storage::FileSystem& fs) const {
    storage::ConfigRecord record(fs, DacRecordName());
    return record.Save([this](storage::SerialArchive& a) { StoreDAC(a); });
}

// The record is read whole into memory first, so a short or damaged one
// changes nothing.
int AnalogConfig::LoadADC(storage::FileSystem& fs) {
    storage::ConfigRecord record(fs, AdcRecordName());
    bool ok = false;
    const int st = record.Load([this, &ok](storage::SerialArchive& a) { ok = LoadADC(a); });
    // Status 8 means that storage delivered the record but LoadADC refused its content; any other
    // status is storage's own.
    return st == 0 && !ok ? 8 : st;
}

int AnalogConfig::LoadDAC(storage::FileSystem& fs) {
    storage::ConfigRecord record(fs, DacRecordName());
    bool ok = false;
    const int st = record.Load([this, &ok](storage::SerialArchive& a) { ok = LoadDAC(a); });
    // The same rule as for the input record, with 8 for refused content.
    return st == 0 && !ok ? 8 : st;
}

} // namespace analog

} // namespace io
