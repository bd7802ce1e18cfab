/*
 * Converts between requested flow, drive voltage and measured flow for one thermal mass flow
 * controller. SetFlow runs the table backwards, from LPM to mV, and MeasuredFlow runs it forwards,
 * so a change to slope, offset or flow correction in one must be mirrored in the other. Settings
 * and status sit behind lock_, which the list shares, while channel access and callbacks are kept
 * outside it. The drive is therefore written after the state it belongs to is stored. Pressure and
 * zero checks leave their verdicts as bits in status_, which the list collects for its warnings.
 */
#include "flow/MFController.h"

#include "framework/AMXSemaphore.h"
#include "framework/Archive.h"
#include "framework/Format.h"
#include "framework/SafeDivide.h"
#include "ids/TextStrings.h"
#include "io/channels/AnalogChannels.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace flow {
namespace {

constexpr int kDefaultPoints = 21;

// A full scale below 1 LPM gets a fourth decimal: 0.5 LPM is shown as 0.5000, but 2 LPM as 2.000.
int PrecisionFor(float fullScaleLpm) {
    return fullScaleLpm < 1.0f ? 4 : 3;
}

} // namespace

MFController::MFController(uint16_t code, const framework::EString& name, uint16_t groupFlags,
                           float fullScaleLpm, const io::LITable* resourceTable, Signals signals,
                           framework::AMXSemaphore& lock)
    : framework::NamedObject(name, code), signals_(std::move(signals)), lock_(lock),
      groupFlags_(groupFlags), fullScale_(fullScaleLpm) {
    SetClassId(kClassId);
    // The copy comes first, since precision or points set before it could be overwritten.
    if (resourceTable) table_.CopyFrom(*resourceTable);
    table_.SetYPrecision(PrecisionFor(fullScaleLpm));
    RebuildDefaultTableLocked();
}

// The caller must hold lock_; the constructor need not, as no other thread knows the object yet.
// Points edited by hand are lost.
void MFController::RebuildDefaultTableLocked() {
    std::vector<float> pairs;
    pairs.reserve(2 * kDefaultPoints);
    for (int i = 0; i < kDefaultPoints; ++i) {
        const float share = static_cast<float>(i) / static_cast<float>(kDefaultPoints - 1);
        // Each pair is drive mV, then LPM. With a 5000 mV drive and a 2 LPM full scale, i = 8
        // gives a share of 0.4 and the pair 2000 mV, 0.8 LPM.
        pairs.push_back(signals_.driveFullScaleMv * share);
        pairs.push_back(fullScale_ * share);
    }
    table_.SetPoints(kDefaultPoints, pairs.data());
}

void MFController::WriteDrive(float mv) const {
    if (signals_.drive) signals_.drive->setValue(mv, 0, io::Force::No, io::Calibrated::Yes);
}

framework::EString MFController::Describe(uint32_t flags) const {
    float setPoint;
    int precision;
    bool on;
    {
        // Copied in one go so that the three values belong together. The formatting waits until
        // the lock is free because it calls the flow factor and pressure callbacks and reads a
        // channel.
        framework::SemaphoreLock hold(lock_);
        setPoint = setPoint_;
        precision = table_.YPrecision();
        on = (status_ & kOn) != 0;
    }
    framework::EString out;
    if (on) {
        framework::FormatText(out, ids::text::kMfcDescribeOn, flags, Name(flags), precision,
                              setPoint, precision, MeasuredFlow(flowFactor_ ? flowFactor_() : 1.0f),
                              Pressure());
    } else {
        framework::FormatText(out, ids::text::kMfcDescribeOff, flags, Name(flags), Pressure());
    }
    return out;
}

framework::EString MFController::MenuText(uint32_t flags) const {
    framework::EString out;
    framework::FormatText(out, ids::text::kMfcMenuItem, flags, Name(flags), Precision(),
                          FullScaleLpm());
    return out;
}

bool MFController::SetFlow(float lpm, float flowFactor) {
    float mv = 0.0f;
    bool ok;
    {
        framework::SemaphoreLock hold(lock_);
        // Leaving 10 to 100 % of full scale only sets the warning bit; the drive is still
        // computed. With 2 LPM full scale, 0.1 LPM sets it. A NaN request fails both comparisons
        // and is caught by the isfinite tests below.
        const bool outOfRange = lpm < 0.1f * fullScale_ || lpm > fullScale_;
        status_ = (status_ & ~kSetPointRange) | (outOfRange ? kSetPointRange : 0) | kOn;
        setPoint_ = lpm;
        float f = lpm;
        if (groupFlags_ & kFlowCorrection) f = framework::SafeDivide(f, flowFactor);
        // Undoes MeasuredFlow's steps in reverse order. A request of 1 LPM with flow correction, a
        // factor of 1.25, slope 1 and offset 0 gives y = 0.8, which is 2000 mV in the default
        // table of a 2 LPM controller with a 5000 mV drive.
        const float y = framework::SafeDivide(f - offset_, slope_);
        if (std::isfinite(y)) mv = table_.XOfY(y);
        ok = std::isfinite(y) && std::isfinite(mv);
        // The drive falls to 0 mV, but kOn and setPoint_ keep the request. The list reads
        // arithmeticFault afterwards and turns its controllers off.
        if (!ok) mv = 0.0f;
        arithmeticFault = !ok;
    }
    WriteDrive(mv);
    return ok;
}

void MFController::SetFullScale() {
    {
        framework::SemaphoreLock hold(lock_);
        status_ = (status_ & ~kSetPointRange) | kOn;
        setPoint_ = fullScale_;
    }
    // Bypasses the table, slope, offset and flow factor, so a bad calibration value cannot keep
    // the drive from reaching its full scale.
    WriteDrive(signals_.driveFullScaleMv);
}

void MFController::Off() {
    {
        framework::SemaphoreLock hold(lock_);
        // The pressure and zero bits survive switching off, and so does arithmeticFault, which the
        // list resets itself.
        status_ &= ~(kOn | kSetPointRange);
        setPoint_ = 0.0f;
    }
    WriteDrive(0.0f);
}

float MFController::FlowSignalMv() const {
    return signals_.flowInput ? signals_.flowInput->readValue(io::Force::Yes, io::Calibrated::Yes)
                              : 0.0f;
}

float MFController::MeasuredFlow(float flowFactor) const {
    // Not forced, unlike FlowSignalMv, and read before the lock is taken so that no other user of
    // the lock waits for the channel.
    const float mv = signals_.flowInput
                         ? signals_.flowInput->readValue(io::Force::No, io::Calibrated::Yes)
                         : 0.0f;
    framework::SemaphoreLock hold(lock_);
    // With a sensor offset of 50 mV, a signal of 2050 mV is looked up as 2000 mV; in the SetFlow
    // example this gives 0.8 LPM, then 1 LPM after the factor of 1.25.
    float f = framework::SafeMultiply(table_.YOfX(mv - sensorOffset_), slope_) + offset_;
    if (groupFlags_ & kFlowCorrection) f = framework::SafeMultiply(f, flowFactor);
    return std::isinf(f) ? NAN : f;
}

float MFController::Pressure() const {
    return signals_.pressure ? signals_.pressure() : NAN;
}

void MFController::CheckPressure(bool diagnosticActive, float lowPsig, float highPsig) {
    const bool on = IsOn();
    // The pressure callback runs before the lock is taken, and not at all when its result would be
    // ignored.
    const float p = on && !diagnosticActive ? Pressure() : 0.0f;
    framework::SemaphoreLock hold(lock_);
    // A reading that is not a number is no reading outside the limits.
    if (on && !diagnosticActive && (p < lowPsig || p > highPsig)) {
        if (pressureCount_ < kPressureCountLimit)
            ++pressureCount_;
        else
            status_ |= kPressureBad;
        return;
    }
    // Reached by a reading within the limits, by NaN, by a controller that is off and during a
    // diagnostic test. One such check restarts the count and withdraws the bit.
    pressureCount_ = 0;
    status_ &= ~kPressureBad;
}

void MFController::ClearStatus(uint32_t bits) {
    framework::SemaphoreLock hold(lock_);
    // pressureCount_ is left alone, so if the pressure is still bad, the next check sets
    // kPressureBad again at once.
    status_ &= ~bits;
}

void MFController::ApplyZero(float averageMv, bool passed) {
    framework::SemaphoreLock hold(lock_);
    if (passed) {
        sensorOffset_ = averageMv;
        status_ &= ~kZeroFailed;
    } else {
        // The previous sensor offset stays in use; the rejected average is kept only to be
        // reported.
        failedZero_ = averageMv;
        status_ |= kZeroFailed;
    }
}

// The getters lock for themselves. The list also calls them while it holds the same lock, so that
// lock must let its owner enter again.
float MFController::SetPoint() const {
    framework::SemaphoreLock hold(lock_);
    return setPoint_;
}
float MFController::FullScaleLpm() const {
    framework::SemaphoreLock hold(lock_);
    return fullScale_;
}
uint32_t MFController::Status() const {
    framework::SemaphoreLock hold(lock_);
    return status_;
}
int MFController::Precision() const {
    framework::SemaphoreLock hold(lock_);
    return table_.YPrecision();
}
uint16_t MFController::GroupFlags() const {
    framework::SemaphoreLock hold(lock_);
    return groupFlags_;
}
float MFController::Slope() const {
    framework::SemaphoreLock hold(lock_);
    return slope_;
}
float MFController::Offset() const {
    framework::SemaphoreLock hold(lock_);
    return offset_;
}
float MFController::SensorOffsetMv() const {
    framework::SemaphoreLock hold(lock_);
    return sensorOffset_;
}
float MFController::FailedZeroMv() const {
    framework::SemaphoreLock hold(lock_);
    return failedZero_;
}
int MFController::PressureCount() const {
    framework::SemaphoreLock hold(lock_);
    return pressureCount_;
}

void MFController::SetGroupFlags(uint16_t flags) {
    // The setters change stored values only; a running drive keeps its voltage until the next
    // SetFlow.
    framework::SemaphoreLock hold(lock_);
    groupFlags_ = flags;
}
void MFController::SetSlope(float slope) {
    framework::SemaphoreLock hold(lock_);
    slope_ = slope;
}
void MFController::SetOffset(float lpm) {
    framework::SemaphoreLock hold(lock_);
    offset_ = lpm;
}
void MFController::SetSensorOffsetMv(float mv) {
    framework::SemaphoreLock hold(lock_);
    sensorOffset_ = mv;
}
void MFController::SetPrecision(int decimals) {
    framework::SemaphoreLock hold(lock_);
    table_.SetYPrecision(std::clamp(decimals, 0, kMaxPrecision));
}

void MFController::SetFullScaleLpm(float lpm) {
    framework::SemaphoreLock hold(lock_);
    fullScale_ = lpm;
    // Precision is not derived again: going from 2 LPM to 0.5 LPM keeps three decimals unless
    // SetPrecision is called.
    RebuildDefaultTableLocked();
}

io::LITable MFController::Table() const {
    framework::SemaphoreLock hold(lock_);
    io::LITable copy;
    copy.CopyFrom(table_);
    return copy;
}

void MFController::SetTable(const io::LITable& table) {
    framework::SemaphoreLock hold(lock_);
    table_.CopyFrom(table);
}

void MFController::Serialize(framework::Archive& archive) {
    framework::SemaphoreLock hold(lock_);
    if (archive.IsStoring()) {
        // The loading branch reads in exactly this order, so a field added here needs its
        // counterpart there.
        framework::NamedObject::Serialize(archive);
        table_.Serialize(archive);
        archive.WriteU16(groupFlags_);
        archive.WriteFloat(fullScale_);
        archive.WriteFloat(slope_);
        archive.WriteFloat(offset_);
        archive.WriteFloat(sensorOffset_);
        return;
    }
    // A throwaway object takes the stored identity, which moves the archive on to the table
    // without touching this controller's own names.
    framework::NamedObject identity;
    identity.Serialize(archive);
    io::LITable table;
    // Starting from the current table keeps whatever the archive does not supply.
    table.CopyFrom(table_);
    table.Serialize(archive);
    const uint16_t groupFlags = archive.ReadU16();
    const float fullScale = archive.ReadFloat();
    const float slope = archive.ReadFloat();
    const float offset = archive.ReadFloat();
    const float sensorOffset = archive.ReadFloat();
    // One check covers all the reads above. Up to here only locals have changed, so a short record
    // leaves the controller as it was.
    if (archive.HasError()) return;
    table.SetYPrecision(std::clamp(table.YPrecision(), 0, kMaxPrecision));
    table_.CopyFrom(table);
    groupFlags_ = groupFlags;
    // Assigned directly, since SetFullScaleLpm would replace the points just loaded with the
    // default line.
    fullScale_ = fullScale;
    slope_ = slope;
    offset_ = offset;
    sensorOffset_ = sensorOffset;
}

} // namespace flow
