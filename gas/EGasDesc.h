// EGasDesc: one gas of the gas list, with its molar mass, flow factor and
// enable flag, and the conversions between mole fraction and every unit
// at the standard conditions. Every field is guarded by "GASD".
#pragma once

#include "framework/Forward.h"
#include "framework/NamedObject.h"

namespace gas {

class EGasDesc : public framework::NamedObject {
public:
    static constexpr uint16_t kClassId = 7027;
    static constexpr float kAirMolarMass = 28.890188f; // g/mol

    EGasDesc();
    EGasDesc(const char* name, uint16_t code, float molarMass, float flowFactor = 1.0f,
             bool enabled = true);

    // With 0x0001: "GASNAME \"%S\" %#06x %0.6f %0.3f" (name, code, molar
    // mass, flow factor) and " DISABLE" for a disabled gas; otherwise the
    // text "GAS:%S MASS:%0.3f GM" when enabled, "DISABLED" when not.
    framework::EString Describe(uint32_t flags) const override;
    // NamedObject part, molar mass (f32), flow factor (f32), enabled (u16);
    // the density is recomputed after reading.
    void Serialize(framework::Archive& archive) override;
    bool CanEdit() const override { return true; }
    // The front-panel editor (ENAB, NAME, MASS, FLOW with flag bit 15).
    bool Edit(framework::EditContext* context, uint32_t flags) override;

    // density = pressure / (0.082057 × (273.15 + temperature)) × molarMass.
    void UpdateDensity();
    // Mole fraction to a unit and back; NaN stays NaN, a unit that is not
    // in the table converts as the identity, and a division by zero or an
    // overflow gives NaN.
    float ToUnit(float moleFraction, int unit) const;
    float FromUnit(float value, int unit) const;

    int Code() const { return Id(); }
    float MolarMass() const;
    void SetMolarMass(float gramsPerMole, bool updateDensity = true);
    float DiluentMolarMass() const;
    void SetDiluentMolarMass(float gramsPerMole);
    // Standard temperature (°C) and pressure (atm); recomputes the density.
    void SetStandardConditions(float degreesC, float atm);
    float Density() const; // g/L
    float FlowFactor() const;
    void SetFlowFactor(float factor);
    bool Enabled() const;
    void SetEnabled(bool enabled);

    // Mass fraction of a mole fraction, and its inverse (fixed point
    // iteration, at most 50 steps, 1e-6).
    static float MassFraction(float x, float molarMass, float diluentMolarMass);
    static float MoleFraction(float w, float molarMass, float diluentMolarMass);

private:
    struct Snapshot {
        float molarMass, diluent, density;
    };
    Snapshot GetSnapshot() const;

    float molarMass_ = 1.0f;
    float diluentMolarMass_ = kAirMolarMass;
    float temperature_ = 0.0f; // °C
    float pressure_ = 1.0f;    // atm
    float density_ = 0.0f;
    float flowFactor_ = 1.0f;
    bool enabled_ = false;
};

// "GASD": guards the gas list and every field of every gas.
framework::AMXSemaphore& GasLock();

} // namespace gas
