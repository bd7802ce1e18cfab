/*
 * Works out how much source gas and diluent make a target, and the reverse, for cylinders diluted
 * into a total flow and for a permeation tube swept by a carrier. Both kinds read the gases held
 * through Conc(), a copy made under the lock that the sources share with their list, so the
 * arithmetic itself runs unlocked. FlowsFor and ConcentrationFrom undo each other and calculate
 * from the target's first entry.
 */
#include "gas/GasSource.h"

#include "framework/AMXSemaphore.h"
#include "framework/Archive.h"
#include "framework/SafeDivide.h"
#include "gas/GasCodes.h"
#include "io/channels/DigitalChannels.h"

#include <cmath>

namespace gas {

GasSource::GasSource(const framework::EString& name, uint16_t code, io::DigOutChannel* valve,
                     framework::AMXSemaphore& lock)
    : framework::NamedObject(name, code), lock_(lock), valve_(valve) {}

GasSource::~GasSource() = default;

void GasSource::Serialize(framework::Archive& archive) {
    framework::SemaphoreLock lock(lock_);
    conc_.Serialize(archive);
}

EGasConc GasSource::Conc() const {
    framework::SemaphoreLock lock(lock_);
    return conc_;
}

void GasSource::SetConc(const EGasConc& conc) {
    framework::SemaphoreLock lock(lock_);
    conc_ = conc;
}

bool GasSource::HasGas(int32_t gas) const {
    framework::SemaphoreLock lock(lock_);
    return conc_.Find(gas) != nullptr;
}

void GasSource::SetValve(bool open) const {
    if (valve_) valve_->setState(open, 0, false);
}

// ---------------------------------------------------------------------------

CylGasSource::CylGasSource(const framework::EString& name, uint16_t code, io::DigOutChannel* valve,
                           framework::AMXSemaphore& lock)
    : GasSource(name, code, valve, lock) {
    SetClassId(kClassId);
    // A new port holds 0 PPM of NONE. No lock is needed, as nothing else can reach the object
    // during construction.
    conc_.Reset(0.0f, gas::unit::kPPM, gas::code::kNone);
}

void CylGasSource::FlowsFor(const EGasConc& target, float totalLpm, float& diluentLpm,
                            float& sourceLpm) const {
    const GasConcEntry& wanted = target.First();
    // This copy has to outlive entry, which points into it.
    const EGasConc held = Conc();
    const GasConcEntry* entry = held.Find(wanted.gas);
    if (!entry) {
        diluentLpm = sourceLpm = 0.0f;
        return;
    }
    const float s = entry->ValueInUnit(wanted.unit);
    const float t = wanted.ValueInOwnUnit();
    // With 50 PPM in the cylinder, a target of 0.5 PPM and 10 LPM in total, the source flow is 0.5
    // / 50 × 10 = 0.1 LPM, leaving 9.9 for the diluent. A target stronger than the cylinder is not
    // clamped: the source flow exceeds the total and the diluent turns negative.
    sourceLpm = framework::SafeMultiply(framework::SafeDivide(t, s), totalLpm);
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
    // Runs the mix backwards: 50 PPM at 0.1 LPM in 10 LPM gives 0.5 PPM. Without flow the value is
    // 0.
    const float value =
        total > 0.0f ? framework::SafeDivide(framework::SafeMultiply(s, sourceLpm), total) : 0.0f;
    result.First().SetValueInUnit(value, wanted.unit);
    return result;
}

// ---------------------------------------------------------------------------

PermGasSource::PermGasSource(const framework::EString& name, uint16_t code,
                             io::DigOutChannel* valve, framework::AMXSemaphore& lock)
    : GasSource(name, code, valve, lock) {
    SetClassId(kClassId);
    conc_.Reset(0.0f, gas::unit::kNGM, gas::code::kNone);
}

void PermGasSource::Serialize(framework::Archive& archive) {
    // GasSource::Serialize takes the same lock again, so it has to allow nesting. Holding it here
    // keeps the concentration and the carrier flow consistent with each other.
    framework::SemaphoreLock lock(lock_);
    GasSource::Serialize(archive);
    if (archive.IsStoring()) {
        archive.WriteFloat(carrierLpm_);
        return;
    }
    const float carrier = archive.ReadFloat();
    // A failed read or a non-finite number leaves the carrier flow as it was; a NaN would spread
    // into the diluent flow.
    if (!archive.HasError() && std::isfinite(carrier)) carrierLpm_ = carrier;
}

float PermGasSource::CarrierFlow() const {
    framework::SemaphoreLock lock(lock_);
    return carrierLpm_;
}

void PermGasSource::SetCarrierFlow(float lpm) {
    framework::SemaphoreLock lock(lock_);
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
    // A rate of 1050 NGM and a target of 500 UGM need 2.1 LPM; the default carrier supplies 0.105,
    // leaving 1.995 of diluent. The result is negative when the carrier alone dilutes below the
    // target.
    diluentLpm = framework::SafeDivide(rate, wanted.ValueInUnit(gas::unit::kUGM)) - carrier;
}

EGasConc PermGasSource::ConcentrationFrom(const EGasConc& target, float diluentLpm, float) const {
    const GasConcEntry& wanted = target.First();
    const EGasConc held = Conc();
    // The carrier dilutes too: 0.105 + 1.995 = 2.1 LPM brings 1050 NGM back to 500 UGM.
    const float total = CarrierFlow() + diluentLpm;
    const GasConcEntry* entry = held.Find(wanted.gas);
    if (!entry) return EGasConc();
    EGasConc result = target;
    const float rate = entry->ValueInUnit(gas::unit::kNGM);
    result.First().SetValueInUnit(total > 0.0f ? framework::SafeDivide(rate, total) : 0.0f,
                                  gas::unit::kUGM);
    return result;
}

} // namespace gas
