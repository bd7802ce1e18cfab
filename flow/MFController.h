// MFController: one thermal mass flow controller. It turns a requested flow
// into a drive voltage and its flow signal into a measured flow through its
// drive/flow table, checks the set-point range and the pressure in front of
// it, and keeps the properties stored with the controller list.
#pragma once

#include "framework/Forward.h"
#include "framework/NamedObject.h"
#include "io/Forward.h"
#include "io/tables/LITable.h"

#include <cstdint>
#include <functional>

namespace flow {

class MFController : public framework::NamedObject {
public:
    static constexpr uint16_t kClassId = 32021;

    // Group flags: membership and options.
    static constexpr uint16_t kDiluentGroup = 0x0001;
    static constexpr uint16_t kSourceGroup = 0x0002;
    static constexpr uint16_t kControllerGroup = 0x0004; // set on both controllers
    static constexpr uint16_t kFlowCorrection = 0x1000;

    // Status bits; 0x02 to 0x10 are the warning bits of the list.
    static constexpr uint32_t kOn = 0x01;
    static constexpr uint32_t kPressureBad = 0x02;
    static constexpr uint32_t kSetPointRange = 0x04;
    static constexpr uint32_t kCommFault = 0x08;
    static constexpr uint32_t kZeroFailed = 0x10;
    static constexpr uint32_t kWarningBits = 0x1E;

    // Readings of this many consecutive bad pressures raise the pressure bit
    // on the next.
    static constexpr int kPressureCountLimit = 2;
    static constexpr int kMaxPrecision = 4;

    // Where the controller meets the hardware. Any of them may be missing:
    // no drive is written, the flow signal reads 0 mV, the pressure NaN.
    struct Signals {
        io::AnaOutChannel* drive = nullptr;
        io::AnaInChannel* flowInput = nullptr;
        io::DigOutChannel* valve = nullptr; // opened by the table editor
        std::function<float()> pressure;    // PSIG
        float driveFullScaleMv = 5000.0f;   // the drive channel's full scale
    };

    // `lock` is the list's "MFCL"; `resourceTable` (may be null) gives the
    // names, labels, limits and flags of the table, whose points are then
    // replaced by the default linear table.
    MFController(uint16_t code, const framework::EString& name, uint16_t groupFlags,
                 float fullScaleLpm, const io::LITable* resourceTable, Signals signals,
                 framework::AMXSemaphore& lock);

    // On: "%S F=%0.*f/%0.*f,P=%0.2f" (set-point, measured flow, pressure);
    // off: "%S F=OFF, P=%0.2f PSIG". The measured flow is corrected with
    // the flow factor of SetFlowFactorSource.
    framework::EString Describe(uint32_t flags) const override;
    // "%S:%0.*f LPM": name and full scale.
    framework::EString MenuText(uint32_t flags) const;
    // Loading reads the NamedObject part but keeps this controller's class,
    // code and names; the table, the group flags and the four properties
    // are taken only when read whole.
    void Serialize(framework::Archive& archive) override;
    // The front panel's "MFC PROPERTIES" of this controller.
    bool CanEdit() const override { return true; }
    bool Edit(framework::EditContext* context, uint32_t flags) override;

    // Requests `lpm` (divided by `flowFactor` with flow correction). Returns
    // false when the drive cannot be computed (a zero slope or flow factor,
    // an overflow, a request that is not a number); the drive is then 0.
    bool SetFlow(float lpm, float flowFactor);
    void SetFullScale();
    void Off();
    // The table's flow for the flow signal less the sensor offset, times
    // slope plus offset, times `flowFactor` with flow correction; NaN when
    // not finite.
    float MeasuredFlow(float flowFactor) const;
    float Pressure() const;
    // A fresh reading of the flow signal, in mV.
    float FlowSignalMv() const;

    // One pressure check: counts readings outside [low, high] while on and
    // no diagnostic test runs; the third in a row sets kPressureBad.
    void CheckPressure(bool diagnosticActive, float lowPsig, float highPsig);
    // Clears status bits (a warning that went away clears its bit).
    void ClearStatus(uint32_t bits);
    // The zero check's verdict: a passing average becomes the sensor offset.
    void ApplyZero(float averageMv, bool passed);

    float SetPoint() const;
    float FullScaleLpm() const;
    uint32_t Status() const;
    bool IsOn() const { return (Status() & kOn) != 0; }
    int Precision() const;
    uint16_t GroupFlags() const;
    bool InGroup(uint16_t mask) const { return (GroupFlags() & mask) == mask; }
    float Slope() const;
    float Offset() const;
    float SensorOffsetMv() const;
    float FailedZeroMv() const;
    float DriveFullScaleMv() const { return signals_.driveFullScaleMv; }
    int PressureCount() const;
    const Signals& Hardware() const { return signals_; }

    // Properties as the editors change them.
    void SetGroupFlags(uint16_t flags);
    void SetSlope(float slope);
    void SetOffset(float lpm);
    void SetSensorOffsetMv(float mv);
    void SetPrecision(int decimals);
    // A new range rebuilds the default table.
    void SetFullScaleLpm(float lpm);
    // The table (copied under the lock).
    io::LITable Table() const;
    void SetTable(const io::LITable& table);

    // The current source's flow factor for Describe (1.0 without one).
    void SetFlowFactorSource(std::function<float()> source) { flowFactor_ = std::move(source); }

    // Work flag of the flow distribution (under the list's lock).
    bool inUse = false;
    // Set when the last request could not be turned into a drive.
    bool arithmeticFault = false;

private:
    // 21 points from (0, 0) to (drive full scale, full scale).
    void RebuildDefaultTableLocked();
    void WriteDrive(float mv) const;

    Signals signals_;
    std::function<float()> flowFactor_;
    framework::AMXSemaphore& lock_;
    io::LITable table_;
    uint16_t groupFlags_;
    uint32_t status_ = 0;
    int pressureCount_ = 0;
    float setPoint_ = 0.0f;
    float fullScale_;
    float slope_ = 1.0f;
    float offset_ = 0.0f;
    float sensorOffset_ = 0.0f;
    float failedZero_ = 0.0f;
};

} // namespace flow
