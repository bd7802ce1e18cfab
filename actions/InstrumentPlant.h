// InstrumentPlant: the actions' plant over the instrument's gas model and
// gas sources, flow controllers, ozone generator and photometer.
#pragma once

#include "actions/ActionPlant.h"

#include <cstdint>

namespace actions {

// Keeps no state of its own: the overrides work on module objects shared by the whole program, so
// two instances would act on the same instrument.
class InstrumentPlant : public ActionPlant {
public:
    framework::EString UnitName(int32_t unit) const override;
    int UnitDecimals(int32_t unit) const override;
    framework::EString GasName(int32_t gas) const override;
    bool KnowsUnit(int32_t unit) const override;
    bool KnowsGas(int32_t gas) const override;
    float ToUnit(int32_t gas, float fraction, int32_t unit) const override;
    float FromUnit(int32_t gas, float value, int32_t unit) const override;

    // Gives a list position for use with the other source methods. It holds only while the source
    // list is unchanged, so look it up again for each run.
    int SourceForGas(int32_t gas) const override;
    bool IsPermeation(int source) const override;
    ActionConc SourceConc(int source) const override;
    void FlowsFor(int source, const ActionConc& target, float totalLpm, float& diluentLpm,
                  float& sourceLpm) const override;
    ActionConc ConcentrationFrom(int source, const ActionConc& target, float diluentLpm,
                                 float sourceLpm) const override;
    void SelectSource(int source) override;
    // Only records the source as current; the preset action uses it after CloseAllSources.
    void SetCurrentSource(int source) override;
    void CloseAllSources() override;
    int CurrentSource() const override;
    bool GasAvailable(int32_t gas) const override;

    void RequestFlow(int groupMask, float lpm) override;
    void FlowOff(int groupMask) override;
    float Capacity(int groupMask) const override;
    float MeasuredFlow(int groupMask) const override;
    void AutoZeroCheck() override;

    // Uses only the first entry of ozone; any further ones are ignored.
    void Generate(const ActionConc& ozone, float totalLpm, int mode) override;
    void FixedDrive(float mV) override;
    void Idle() override;
    float DriveReading() const override;
    bool OzoneAdjusting() const override;

    void SetMeasuring(bool on) override;
    // newAction gets a wait in milliseconds and returns true once a newer action should end the
    // check.
    bool PumpStart(const std::function<bool(int waitMs)>& newAction) override;
    float ReportedOzonePpb() const override;
};

// The gas list's member checksum (the sequence record's key), 0 without it.
uint16_t GasListChecksum();

} // namespace actions
