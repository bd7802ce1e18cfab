/*
 * Holds the flow arithmetic for one gas inlet, as a cylinder or as a permeation tube. FlowsFor
 * turns a target into flows, and ConcentrationFrom runs the same relation backwards from flows to
 * a concentration. Both work on a copy of the gases held, taken under the shared semaphore, so the
 * arithmetic itself runs unlocked. A cylinder dilutes by ratio, while a tube emits at a fixed rate
 * and is diluted by total flow.
 */
#include "gas/GasSource.h"

#include "framework/AMXSemaphore.h"
#include "framework/Archive.h"
#include "framework/SafeDivide.h"
#include "gas/GasCodes.h"
#include "io/channels/DigitalChannels.h"

#include <cmath>

// The semaphore is kept by reference, so it must outlive the source.
GasSource::GasSource(const EString& name, uint16_t code, DigOutChannel* valve, AMXSemaphore& lock)
    : NamedObject(name, code), lock_(lock), valve_(valve) {}

GasSource::~GasSource() = default;

void GasSource::Serialize(Archive& archive) {
    SemaphoreLock lock(lock_);
    conc_.Serialize(archive);
}

EGasConc GasSource::Conc() const {
    SemaphoreLock lock(lock_);
    return conc_;
}

void GasSource::SetConc(const EGasConc& conc) {
    SemaphoreLock lock(lock_);
    conc_ = conc;
}

bool GasSource::HasGas(int32_t gas) const {
    SemaphoreLock lock(lock_);
    return conc_.Find(gas) != nullptr;
}

void GasSource::SetValve(bool open) const {
    if (valve_) valve_->setState(open, 0, false);
}

// ---------------------------------------------------------------------------

CylGasSource::CylGasSource(const EString& name, uint16_t code, DigOutChannel* valve,
                           AMXSemaphore& lock)
    : GasSource(name, code, valve, lock) {
    SetClassId(kClassId);
    conc_.Reset(0.0f, gas::unit::kPPM, gas::code::kNone);
}

// 0.5 PPM from a 50 PPM cylinder at 5 LPM gives 0.5 / 50 × 5 = 0.05 LPM of source and 4.95 LPM of
// diluent. Nothing is clamped: a target above the cylinder's own concentration gives a source flow
// above the total and a negative diluent.
void CylGasSource::FlowsFor(const EGasConc& target, float totalLpm, float& diluentLpm,
                            float& sourceLpm) const {
    const GasConcEntry& wanted = target.First();
    // The entry found below points into this copy, so the copy has to live as long as the entry is
    // used.
    const EGasConc held = Conc();
    const GasConcEntry* entry = held.Find(wanted.gas);
    if (!entry) {
        diluentLpm = sourceLpm = 0.0f;
        return;
    }
    const float s = entry->ValueInUnit(wanted.unit);
    const float t = wanted.ValueInOwnUnit();
    sourceLpm = SafeMultiply(SafeDivide(t, s), totalLpm);
    diluentLpm = totalLpm - sourceLpm;
}

EGasConc CylGasSource::ConcentrationFrom(const EGasConc& target, float diluentLpm,
                                         float sourceLpm) const {
    const GasConcEntry& wanted = target.First();
    const EGasConc held = Conc();
    const GasConcEntry* entry = held.Find(wanted.gas);
    if (!entry) return EGasConc();
    EGasConc result = target;
    const float total = sourceLpm + diluentLpm;
    const float s = entry->ValueInUnit(wanted.unit);
    // The inverse of FlowsFor: 50 PPM × 0.05 / 5 LPM = 0.5 PPM. Without flow the result is 0, not
    // a division by zero.
    const float value = total > 0.0f ? SafeDivide(SafeMultiply(s, sourceLpm), total) : 0.0f;
    result.First().SetValueInUnit(value, wanted.unit);
    return result;
}

// ---------------------------------------------------------------------------

PermGasSource::PermGasSource(const EString& name, uint16_t code, DigOutChannel* valve,
                             AMXSemaphore& lock)
    : GasSource(name, code, valve, lock) {
    SetClassId(kClassId);
    conc_.Reset(0.0f, gas::unit::kNGM, gas::code::kNone);
}

void PermGasSource::Serialize(Archive& archive) {
    // Held over both parts so that gases and carrier flow belong together. The base method takes
    // the same semaphore again, so it must allow nesting by one task.
    SemaphoreLock lock(lock_);
    GasSource::Serialize(archive);
    if (archive.IsStoring()) {
        archive.WriteFloat(carrierLpm_);
        return;
    }
    const float carrier = archive.ReadFloat();
    // A failed read or a value that is not finite leaves the carrier flow as it was.
    if (!archive.HasError() && std::isfinite(carrier)) carrierLpm_ = carrier;
}

float PermGasSource::CarrierFlow() const {
    SemaphoreLock lock(lock_);
    return carrierLpm_;
}

void PermGasSource::SetCarrierFlow(float lpm) {
    SemaphoreLock lock(lock_);
    carrierLpm_ = lpm;
}

void PermGasSource::FlowsFor(const EGasConc& target, float, float& diluentLpm,
                             float& sourceLpm) const {
    const GasConcEntry& wanted = target.First();
    const EGasConc held = Conc();
    const float carrier = CarrierFlow();
    const GasConcEntry* entry = held.Find(wanted.gas);
    sourceLpm = 0.0f;
    if (!entry) {
        diluentLpm = 0.0f;
        return;
    }
    // ng/min divided by µg/m³ gives litres per minute.
    const float rate = entry->ValueInUnit(gas::unit::kNGM);
    // 500 ng/min for a target of 1000 µg/m³ needs 0.5 LPM in all; less 0.105 LPM of carrier, that
    // leaves 0.395 LPM of diluent. The result is negative when the carrier alone already dilutes
    // below the target.
    diluentLpm = SafeDivide(rate, wanted.ValueInUnit(gas::unit::kUGM)) - carrier;
}

EGasConc PermGasSource::ConcentrationFrom(const EGasConc& target, float diluentLpm, float) const {
    const GasConcEntry& wanted = target.First();
    const EGasConc held = Conc();
    const float total = CarrierFlow() + diluentLpm;
    const GasConcEntry* entry = held.Find(wanted.gas);
    if (!entry) return EGasConc();
    EGasConc result = target;
    const float rate = entry->ValueInUnit(gas::unit::kNGM);
    // The quotient is in UGM whatever the target's unit, so it is set with that unit: 500 ng/min
    // in 0.5 LPM is 1000 UGM.
    result.First().SetValueInUnit(total > 0.0f ? SafeDivide(rate, total) : 0.0f, gas::unit::kUGM);
    return result;
}
