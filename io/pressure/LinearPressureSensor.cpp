/*
 * Turns a transducer's millivolts into a pressure through a straight line fixed by two points, and
 * lets a calibration move the upper point. Reading, calibrating and loading take a SensorLock,
 * which calls the virtual Lock and Unlock: nothing in the base class, the shared semaphore in
 * AppPressureSensor. A load or calibration first builds a candidate scale from the new points and
 * takes over points and scale together, so a failed one leaves the old line in use.
 */
#include "io/pressure/LinearPressureSensor.h"

#include "framework/Archive.h"
#include "io/channels/AnalogChannels.h"

#include <cmath>

namespace io {

namespace {

// Scoped, so the early returns in Serialize and SetSpan release the lock too.
class SensorLock {
public:
    explicit SensorLock(const LinearPressureSensor& s) : s_(s) { s_.Lock(); }
    ~SensorLock() { s_.Unlock(); }
    SensorLock(const SensorLock&) = delete;
    SensorLock& operator=(const SensorLock&) = delete;

private:
    const LinearPressureSensor& s_;
};

bool AllFinite(std::initializer_list<float> values) {
    for (float v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

} // namespace

LinearPressureSensor::LinearPressureSensor(const framework::EString& name,
                                           const framework::EString& alternate, uint16_t id,
                                           const framework::EString& unit, AnaInChannel* input,
                                           float x1Mv, float y1, float x2Mv, float y2)
    : framework::NamedObject(name, alternate, id), unit_(unit, 0), input_(input), x1_(x1Mv),
      y1_(y1), x2_(x2Mv), y2_(y2) {
    SetClassId(kClassId);
    RebuildLocked();
}

LinearPressureSensor::~LinearPressureSensor() = default;

// The constructor calls this without a lock, as no other thread can know the object yet.
void LinearPressureSensor::RebuildLocked() {
    scale_.SetFromPoints(x1_, y1_, x2_, y2_);
}

void LinearPressureSensor::Serialize(framework::Archive& archive) {
    SensorLock lock(*this);
    if (archive.IsStoring()) {
        framework::NamedObject::Serialize(archive);
        archive.WriteFloat(x1_);
        archive.WriteFloat(y1_);
        archive.WriteFloat(x2_);
        archive.WriteFloat(y2_);
        return;
    }
    // The record is keyed by the sensors' IDs: the stored names and IDs are
    // read past, never taken over.
    framework::NamedObject stored;
    stored.Serialize(archive);
    // All four values are read before the check, so the archive has moved past them even when they
    // are refused.
    const float x1 = archive.ReadFloat();
    const float y1 = archive.ReadFloat();
    const float x2 = archive.ReadFloat();
    const float y2 = archive.ReadFloat();
    if (archive.HasError() || !AllFinite({x1, y1, x2, y2})) return;
    framework::LinearScale candidate;
    if (!candidate.SetFromPoints(x1, y1, x2, y2)) return; // two identical points
    x1_ = x1;
    y1_ = y1;
    x2_ = x2;
    y2_ = y2;
    scale_ = candidate;
}

float LinearPressureSensor::ReadMillivolts(bool force) const {
    return input_ ? input_->readValue(Force{force}, Calibrated::Yes) : NAN;
}

bool LinearPressureSensor::SetSpan(float pressure) {
    SensorLock lock(*this);
    // Forced, so the entered pressure is paired with the present voltage and not a held one. The
    // zero point stays: with (250 mV, 0), a reading of 2050 mV and 40 PSIG, the slope becomes 40 /
    // 1800 PSIG per mV.
    const float mv = ReadMillivolts(true);
    if (!std::isfinite(mv) || !std::isfinite(pressure)) return false;
    framework::LinearScale candidate;
    if (!candidate.SetFromPoints(x1_, y1_, mv, pressure)) return false;
    x2_ = mv;
    y2_ = pressure;
    scale_ = candidate;
    return true;
}

float LinearPressureSensor::Read(bool force) {
    SensorLock lock(*this);
    const float mv = ReadMillivolts(force);
    if (std::isnan(mv)) return NAN;
    const float psi = scale_.Apply(mv);
    // An infinite result becomes NaN too, which leaves callers one value to test for.
    return std::isinf(psi) ? NAN : psi;
}

void LinearPressureSensor::Points(float& x1, float& y1, float& x2, float& y2) const {
    SensorLock lock(*this);
    x1 = x1_;
    y1 = y1_;
    x2 = x2_;
    y2 = y2_;
}

framework::LinearScale LinearPressureSensor::Scale() const {
    SensorLock lock(*this);
    return scale_;
}

// ---------------------------------------------------------------------------

AppPressureSensor::AppPressureSensor(const framework::EString& name,
                                     const framework::EString& alternate, uint16_t id,
                                     const framework::EString& unit, AnaInChannel* input,
                                     float x1Mv, float y1, float x2Mv, float y2, float spanMin,
                                     float spanMax, framework::AMXSemaphore& lock)
    : LinearPressureSensor(name, alternate, id, unit, input, x1Mv, y1, x2Mv, y2), lock_(lock),
      spanMin_(spanMin), spanMax_(spanMax) {
    // With DILUENT's default points (250 mV, 0) and (5000 mV, 105.55556), a spanMin of 10 PSIG
    // lies at 700 mV, so the threshold is 490 mV. Later calibrations do not move it.
    minReading_ = Scale().Invert(spanMin) * 0.7f;
}

void AppPressureSensor::Lock() const {
    lock_.Acquire();
}

void AppPressureSensor::Unlock() const {
    lock_.Release();
}

void AppPressureSensor::SetSpanRange(float spanMin, float spanMax) {
    SensorLock lock(*this);
    spanMin_ = spanMin;
    spanMax_ = spanMax;
}

bool AppPressureSensor::SpanReadingAccepted() {
    // minReading_ is set once, in the constructor, so it is compared without the lock; a missing
    // reading counts as refused.
    const float mv = ReadMillivolts(true);
    return std::isfinite(mv) && mv >= minReading_;
}

bool AppPressureSensor::Enabled() const {
    SensorLock lock(*this);
    return enabled_;
}

void AppPressureSensor::SetEnabled(bool enabled) {
    SensorLock lock(*this);
    enabled_ = enabled;
}

} // namespace io
