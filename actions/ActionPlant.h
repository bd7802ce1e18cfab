// ActionPlant: what the actions ask of the gas model, the gas sources, the
// flow controllers, the ozone generator and the photometer. The assembly
// implements it over those modules; every default answers as an instrument
// without that part would (no sources, no flow, no ozone).
#pragma once

#include "framework/EString.h"
#include "framework/Forward.h"
#include "gas/GasCodes.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace actions {

// Gas and unit codes the actions use: those of the gas lists.
namespace gascode = ::gas::code;
namespace unitcode = ::gas::unit;

// One gas of a concentration: the value as mole fraction, the unit it is
// shown in and the gas.
struct GasEntry {
    float fraction = 0.0f;
    int32_t unit = unitcode::kFRAC;
    int32_t gas = gascode::kNone;
};

// A concentration as the actions keep it: the first entry is the one they
// use; further entries are carried unchanged so a stored step reads back
// byte for byte.
struct ActionConc {
    GasEntry first;
    std::vector<GasEntry> more; // at most 9

    ActionConc() = default;
    explicit ActionConc(const GasEntry& e) : first(e) {}
    int Count() const { return 1 + static_cast<int>(more.size()); }
    // count (u16); first entry value (f32), unit (u16), gas (u16); then the
    // others as value (f32), unit (u32), gas (u32).
    void Serialize(framework::Archive& archive);
};

// Flow controller groups by mask.
namespace group {
constexpr int kDiluent = 1;
constexpr int kSource = 2;
} // namespace group

class ActionPlant {
public:
    virtual ~ActionPlant() = default;

    // Gas model.
    virtual framework::EString UnitName(int32_t unit) const;
    virtual int UnitDecimals(int32_t unit) const;
    virtual framework::EString GasName(int32_t gas) const;
    virtual bool KnowsUnit(int32_t unit) const;
    virtual bool KnowsGas(int32_t gas) const;
    virtual float ToUnit(int32_t gas, float fraction, int32_t unit) const;
    virtual float FromUnit(int32_t gas, float value, int32_t unit) const;

    // Gas sources: index in source-list order, -1 for none.
    virtual int SourceForGas(int32_t gas) const;
    virtual bool IsPermeation(int source) const;
    virtual ActionConc SourceConc(int source) const;
    virtual void FlowsFor(int source, const ActionConc& target, float totalLpm, float& diluentLpm,
                          float& sourceLpm) const;
    virtual ActionConc ConcentrationFrom(int source, const ActionConc& target, float diluentLpm,
                                         float sourceLpm) const;
    virtual void SelectSource(int source);
    virtual void SetCurrentSource(int source);
    virtual void CloseAllSources();
    virtual int CurrentSource() const;
    virtual bool GasAvailable(int32_t gas) const;

    // Flow controllers by group mask.
    virtual void RequestFlow(int groupMask, float lpm);
    virtual void FlowOff(int groupMask);
    virtual float Capacity(int groupMask) const;
    virtual float MeasuredFlow(int groupMask) const;
    virtual void AutoZeroCheck();

    // Ozone generator: modes 501 constant, 502 reference, 503 bench.
    virtual void Generate(const ActionConc& ozone, float totalLpm, int mode);
    virtual void FixedDrive(float mV);
    virtual void Idle();
    virtual float DriveReading() const;
    virtual bool OzoneAdjusting() const;

    // Photometer.
    virtual void SetMeasuring(bool on);
    // Starts the ozone pump with its check; `newAction` waits up to waitMs
    // for a newer action and says whether one came, which ends the check.
    virtual bool PumpStart(const std::function<bool(int waitMs)>& newAction);
    virtual float ReportedOzonePpb() const;

    // Diagnostics.
    virtual bool DiagnosticActive() const;
};

// Option bits of a concentration text.
namespace conctext {
constexpr uint32_t kUnitDecimals = 0x008;
constexpr uint32_t kValue = 0x010;
constexpr uint32_t kUnit = 0x020;
constexpr uint32_t kGas = 0x040;
constexpr uint32_t kDuringGpt = 0x100;
constexpr uint32_t kPrimaryNames = 0x200;
constexpr uint32_t kAutoDecimals = 0x400;
// The fewest decimals (from the unit's own) that read back the same value:
// the script form, which must load as the sequence it came from.
constexpr uint32_t kExact = 0x800;
constexpr uint32_t kStandard = 0x78; // value, unit, gas with the unit's decimals
} // namespace conctext

// An entry's text: value in its unit, unit name and gas name as the options
// ask; ZERO and NONE show no value or unit.
framework::EString EntryText(const ActionPlant& plant, const GasEntry& entry, uint32_t options);
// A value with the decimals the options choose.
framework::EString NumberText(const ActionPlant& plant, float value, int32_t unit,
                              uint32_t options);

} // namespace actions
