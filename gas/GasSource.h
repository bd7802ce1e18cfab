// GasSource: one inlet of calibration gas (a cylinder port or a permeation
// tube) with its valve and the gases it holds, and the flow arithmetic of
// generation: the flows that give a target at a total flow, and the
// concentration that given flows produce.
#pragma once

#include "framework/Forward.h"
#include "framework/NamedObject.h"
#include "gas/EGasConc.h"
#include "io/Forward.h"

namespace gas {

class GasSource : public framework::NamedObject {
public:
    // `lock` is the source list's "GASL"; `valve` may be null.
    GasSource(const framework::EString& name, uint16_t code, io::DigOutChannel* valve,
              framework::AMXSemaphore& lock);
    ~GasSource() override;

    // The concentration only (no NamedObject part).
    void Serialize(framework::Archive& archive) override;
    bool CanEdit() const override { return true; }

    // Diluent and source-gas flows (LPM) for a target at a total flow.
    virtual void FlowsFor(const EGasConc& target, float totalLpm, float& diluentLpm,
                          float& sourceLpm) const = 0;
    // The concentration that the flows produce (a copy of the target with
    // its first value replaced), or an empty one (0 FRAC of NONE).
    virtual EGasConc ConcentrationFrom(const EGasConc& target, float diluentLpm,
                                       float sourceLpm) const = 0;

    // A copy of the gases held, under "GASL".
    EGasConc Conc() const;
    void SetConc(const EGasConc& conc);
    bool HasGas(int32_t gas) const;
    io::DigOutChannel* Valve() const { return valve_; }
    // The source's valve, bank 0.
    void SetValve(bool open) const;

protected:
    framework::AMXSemaphore& lock_;
    EGasConc conc_;

private:
    io::DigOutChannel* valve_;
};

class CylGasSource : public GasSource {
public:
    static constexpr uint16_t kClassId = 49235;

    CylGasSource(const framework::EString& name, uint16_t code, io::DigOutChannel* valve,
                 framework::AMXSemaphore& lock);
    // The front-panel multi-entry edit over the cylinder gases and units.
    bool Edit(framework::EditContext* context, uint32_t flags) override;

    // source = (target / cylinder, both in the target's unit) × total,
    // diluent = total − source; both 0 when the cylinder lacks the gas and
    // NaN when it holds none of it (an entry of 0).
    void FlowsFor(const EGasConc& target, float totalLpm, float& diluentLpm,
                  float& sourceLpm) const override;
    EGasConc ConcentrationFrom(const EGasConc& target, float diluentLpm,
                               float sourceLpm) const override;
};

class PermGasSource : public GasSource {
public:
    static constexpr uint16_t kClassId = 60603;
    static constexpr float kDefaultCarrierLpm = 0.105f;

    PermGasSource(const framework::EString& name, uint16_t code, io::DigOutChannel* valve,
                  framework::AMXSemaphore& lock);
    // The concentration, then the carrier flow (f32).
    void Serialize(framework::Archive& archive) override;
    // The front-panel edit of the rate in NGM, then the carrier flow
    // (0.001 to 1.0 LPM).
    bool Edit(framework::EditContext* context, uint32_t flags) override;

    // diluent = rate (NGM) / target (UGM) − carrier flow, source 0; the
    // total flow is not used. NaN for a target of 0.
    void FlowsFor(const EGasConc& target, float totalLpm, float& diluentLpm,
                  float& sourceLpm) const override;
    EGasConc ConcentrationFrom(const EGasConc& target, float diluentLpm,
                               float sourceLpm) const override;

    float CarrierFlow() const; // LPM, under "GASL"
    void SetCarrierFlow(float lpm);

private:
    float carrierLpm_ = kDefaultCarrierLpm;
};

} // namespace gas
