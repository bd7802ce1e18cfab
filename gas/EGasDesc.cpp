/*
 * Converts one gas's concentrations between mole fraction and the display units, and keeps the
 * figures this rests on. Changes of temperature, pressure or, by default, molar mass recalculate
 * the cached density, which the mass-per-volume units multiply or divide by. ToUnit and FromUnit
 * copy the figures they need in one go, then calculate without the lock. The weight-based units go
 * through MassFraction and its inverse MoleFraction. All gases share one lock, and some methods
 * that hold it call others that take it again, so its owner must be able to nest it.
 */
#include "gas/EGasDesc.h"

#include "framework/AMXSemaphore.h"
#include "framework/Archive.h"
#include "framework/Format.h"
#include "framework/FormatFlags.h"
#include "framework/SafeDivide.h"
#include "framework/TextLookup.h"
#include "gas/GasCodes.h"
#include "ids/TextStrings.h"

#include <cmath>
#include <cstdio>

namespace gas {

framework::AMXSemaphore& GasLock() {
    // Created on first use and never deleted, so code that runs while the program shuts down can
    // still take it.
    static framework::AMXSemaphore* const lock =
        new framework::AMXSemaphore("GASD", framework::AMXSemaphore::kResource);
    return *lock;
}

namespace {

constexpr float kGasConstant = 0.082057f; // L·atm/(mol·K)
constexpr float kKelvinOffset = 273.15f;
constexpr int kInverseSteps = 50;
constexpr float kInverseTolerance = 0.000001f;

float Finite(float v) {
    // NaN is the single mark for "no usable result": an overflow to infinity becomes NaN, and a
    // NaN passes through.
    return std::isinf(v) ? NAN : v;
}

// A listing number rounded from the float's exact value, as a host prints
// it: the single-precision steps of %f lose the last digit's rounding at
// six decimals (30.0061 would list as 30.006099).
framework::EString Fixed(float v, int decimals) {
    if (!std::isfinite(v)) return framework::FloatToText(v, 0, decimals);
    // The largest float has 39 digits before the point; with a sign, the point, six decimals and
    // the closing zero that makes 48 characters.
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(v));
    return framework::EString(text);
}

} // namespace

EGasDesc::EGasDesc() {
    SetClassId(kClassId);
    UpdateDensity();
}

EGasDesc::EGasDesc(const char* name, uint16_t code, float molarMass, float flowFactor, bool enabled)
    : framework::NamedObject(name, code), molarMass_(molarMass), flowFactor_(flowFactor),
      enabled_(enabled) {
    SetClassId(kClassId);
    UpdateDensity();
}

framework::EString EGasDesc::Describe(uint32_t flags) const {
    framework::SemaphoreLock lock(gas::GasLock());
    if (flags & framework::fmtflags::kForcePrimary) {
        framework::EString text = framework::FormatString(
            "GASNAME \"%S\" %#06x %S %S", PrimaryName(), static_cast<unsigned>(Id()),
            Fixed(molarMass_, 6), Fixed(flowFactor_, 3));
        if (!enabled_) text += " DISABLE";
        return text;
    }
    if (!enabled_) return framework::LookupText(ids::text::kDisabled, flags);
    framework::EString text;
    framework::FormatText(text, ids::text::kGasMass, flags, Name(flags), molarMass_);
    return text;
}

void EGasDesc::Serialize(framework::Archive& archive) {
    framework::SemaphoreLock lock(gas::GasLock());
    framework::NamedObject::Serialize(archive);
    if (archive.IsStoring()) {
        archive.WriteFloat(molarMass_);
        archive.WriteFloat(flowFactor_);
        archive.WriteBool(enabled_);
        return;
    }
    // All three values are read before the first is assigned, so a failed read leaves mass, flow
    // factor and enable flag as they were. The base part has already been read by then.
    const float molarMass = archive.ReadFloat();
    const float flowFactor = archive.ReadFloat();
    const uint16_t enabled = archive.ReadU16();
    if (archive.HasError()) return;
    molarMass_ = molarMass;
    flowFactor_ = flowFactor;
    enabled_ = enabled != 0;
    UpdateDensity();
}

void EGasDesc::UpdateDensity() {
    framework::SemaphoreLock lock(gas::GasLock());
    // Ideal gas law. At 0 °C and 1 atm the divisor is 0.082057 × 273.15 = 22.414 L/mol, so a gas
    // of 30 g/mol gets about 1.338 g/L.
    density_ =
        Finite(framework::SafeDivide(pressure_, kGasConstant * (kKelvinOffset + temperature_)) *
               molarMass_);
}

EGasDesc::Snapshot EGasDesc::GetSnapshot() const {
    // One hold of the lock covers all three values, so a conversion cannot mix an old molar mass
    // with a new density.
    framework::SemaphoreLock lock(gas::GasLock());
    return {molarMass_, diluentMolarMass_, density_};
}

float EGasDesc::MassFraction(float x, float molarMass, float diluentMolarMass) {
    // Weighs both parts of the mixture: for x = 0.5, 30 g/mol in a diluent of 28.89 gives 15 / (15
    // + 14.445) = 0.509.
    const float mass = molarMass * x;
    return framework::SafeDivide(mass, mass + diluentMolarMass * (1.0f - x));
}

float EGasDesc::MoleFraction(float w, float molarMass, float diluentMolarMass) {
    const float d = framework::SafeDivide(w, molarMass);
    // Without this exit a NaN would run through all the steps, because the tolerance test below is
    // false for NaN.
    if (std::isnan(d)) return NAN;
    // Solving the mass fraction formula for x gives x = e·x + k, which the loop repeats from x =
    // w. Each step multiplies the error by e, which shrinks with w. For w = 0.01, 44 g/mol and a
    // diluent of 28.89, the estimates are 0.006600, 0.006589 and 0.006589, and the third step ends
    // the loop.
    const float e = d * (molarMass - diluentMolarMass);
    const float k = d * diluentMolarMass;
    float x = w;
    float next = x;
    for (int i = 0; i < kInverseSteps; ++i) {
        next = x * e + k;
        if (std::fabs(x - next) <= kInverseTolerance) break;
        x = next;
    }
    return Finite(next);
}

float EGasDesc::ToUnit(float x, int unit) const {
    if (std::isnan(x)) return x;
    const Snapshot s = GetSnapshot();
    switch (unit) {
    case gas::unit::kFRAC:
        return x;
    case gas::unit::kPCT:
        return Finite(x * 100.0f);
    case gas::unit::kWTPCT:
        return Finite(100.0f * MassFraction(x, s.molarMass, s.diluent));
    case gas::unit::kPPT:
        return Finite(x * 1000.0f);
    case gas::unit::kPPM:
        return Finite(x * 1000000.0f);
    case gas::unit::kPPMW:
        return Finite(1000000.0f * MassFraction(x, s.molarMass, s.diluent));
    case gas::unit::kPPHM:
        return Finite(x * 100000000.0f);
    case gas::unit::kPPB:
    // A permeation rate is held in grams per minute, so the ppb factor of 1e9 also turns it into
    // nanograms.
    case gas::unit::kNGM:
        return Finite(x * 1000000000.0f);
    case gas::unit::kGM3:
        // Density in g/L times 1000 is g/m³ of pure gas, and x takes the gas's share of it.
        return Finite(x * (s.density * 1000.0f));
    case gas::unit::kMGM:
        return Finite(x * (s.density * 1000000.0f));
    case gas::unit::kUGM:
        return Finite(x * (s.density * 1000000000.0f));
    default:
        return x;
    }
}

float EGasDesc::FromUnit(float v, int unit) const {
    if (std::isnan(v)) return v;
    const Snapshot s = GetSnapshot();
    switch (unit) {
    case gas::unit::kPPB:
    case gas::unit::kNGM:
        return Finite(v * 1e-9f);
    case gas::unit::kPPM:
        return Finite(v * 1e-6f);
    case gas::unit::kPPHM:
        return Finite(v * 1e-8f);
    case gas::unit::kPCT:
        return Finite(v * 0.01f);
    case gas::unit::kPPT:
        return Finite(v * 0.001f);
    case gas::unit::kUGM:
        return framework::SafeDivide(v, s.density * 1e9f);
    case gas::unit::kMGM:
        return framework::SafeDivide(v, s.density * 1e6f);
    case gas::unit::kGM3:
        return framework::SafeDivide(v, s.density * 1000.0f);
    case gas::unit::kPPMW:
        return MoleFraction(v * 1e-6f, s.molarMass, s.diluent);
    case gas::unit::kWTPCT:
        return MoleFraction(v * 0.01f, s.molarMass, s.diluent);
    default:
        return v;
    }
}

float EGasDesc::MolarMass() const {
    framework::SemaphoreLock lock(gas::GasLock());
    return molarMass_;
}

void EGasDesc::SetMolarMass(float gramsPerMole, bool updateDensity) {
    framework::SemaphoreLock lock(gas::GasLock());
    molarMass_ = gramsPerMole;
    // With false the density still belongs to the old molar mass until UpdateDensity is called.
    if (updateDensity) UpdateDensity();
}

float EGasDesc::DiluentMolarMass() const {
    framework::SemaphoreLock lock(gas::GasLock());
    return diluentMolarMass_;
}

void EGasDesc::SetDiluentMolarMass(float gramsPerMole) {
    framework::SemaphoreLock lock(gas::GasLock());
    // The density does not depend on the diluent, so nothing is recalculated; only the
    // weight-based conversions see the change.
    diluentMolarMass_ = gramsPerMole;
}

void EGasDesc::SetStandardConditions(float degreesC, float atm) {
    framework::SemaphoreLock lock(gas::GasLock());
    temperature_ = degreesC;
    pressure_ = atm;
    UpdateDensity();
}

float EGasDesc::Density() const {
    framework::SemaphoreLock lock(gas::GasLock());
    return density_;
}

float EGasDesc::FlowFactor() const {
    framework::SemaphoreLock lock(gas::GasLock());
    return flowFactor_;
}

void EGasDesc::SetFlowFactor(float factor) {
    framework::SemaphoreLock lock(gas::GasLock());
    flowFactor_ = factor;
}

bool EGasDesc::Enabled() const {
    framework::SemaphoreLock lock(gas::GasLock());
    return enabled_;
}

void EGasDesc::SetEnabled(bool enabled) {
    framework::SemaphoreLock lock(gas::GasLock());
    enabled_ = enabled;
}

} // namespace gas
