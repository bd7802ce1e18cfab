// AnaInChannel and AnaOutChannel: the value logic of analog signals (linear
// scaling and calibration, hold for inputs, two value banks for outputs).
#pragma once

#include "framework/LinearScale.h"
#include "io/channels/IOChannel.h"

namespace io {

class AnaInChannel : public IOChannel {
public:
    AnaInChannel(const framework::EString& name, uint16_t id, uint32_t flags,
                 const framework::EString& units);

    bool isDigital() const override { return false; }
    bool isOutput() const override { return false; }
    bool InSignalList() const override;                         // flag 0x0800
    framework::EString Describe(uint32_t flags) const override; // "%S=%0.1f %S"

    // Units of the channel (millivolts). With hold set and force false the
    // last value is returned without touching the hardware.
    float readValue(Force force, Calibrated calibrated);
    // A background sample: a conversion that gives way to foreground reads.
    float SampleValue();
    void selectSource(int hold) override;
    int Hold() const;
    // Sets or clears flag 0x0400 and hold together.
    void setBackgroundSampling(bool on);

    void SetCalibration(float gain, float offset);
    void GetCalibration(float& gain, float& offset) const;
    void SetRange(float countsLow, float countsHigh, float unitsLow, float unitsHigh);
    float UnitsLow() const;
    float UnitsHigh() const;
    const framework::EString& Units() const { return units_; }

protected:
    virtual float readHardwareCounts() = 0;
    virtual void beginHardwareRead() = 0;
    virtual void endHardwareRead() = 0;
    // Around a conversion: the converter's turn for a foreground read or a
    // background sample (nothing without a shared converter).
    virtual void EnterConversion(bool /*background*/) {}
    virtual void LeaveConversion(bool /*background*/) {}

private:
    void RecomputeLocked();
    float Convert(bool calibrated, bool background);

    framework::EString units_;
    int hold_ = 0;
    float lastValue_ = 0.0f;
    float countsLow_ = 0.0f, countsHigh_ = 1.0f, unitsLow_ = 0.0f, unitsHigh_ = 1.0f;
    framework::LinearScale base_;
    framework::LinearScale calibration_;
    framework::LinearScale effective_;
};

class AnaOutChannel : public IOChannel {
public:
    static constexpr int kBanks = 2;

    AnaOutChannel(const framework::EString& name, uint16_t id, uint32_t flags,
                  const framework::EString& units, float countsLow, float countsHigh,
                  float unitsLow, float unitsHigh);

    bool isDigital() const override { return false; }
    bool isOutput() const override { return true; }
    bool CanEdit() const override { return true; }
    framework::EString EditLabel() const override { return units_; }
    framework::EString Describe(uint32_t flags) const override;
    // The framework form: a numeric entry (one decimal, the units range)
    // for the bank of flag 0x8000, set calibrated with force on acceptance.
    bool Edit(framework::EditContext* context, uint32_t flags) override;

    // A bank other than 0 or 1 and a NaN value are ignored. Calibrated values
    // are clamped into the units range; the counts always into their range.
    void setValue(float value, int bank, Force force, Calibrated calibrated);
    void selectSource(int bank) override;
    float ValueOfBank(int bank) const; // 0.0 for a bank that does not exist
    bool CalibratedOfBank(int bank) const;
    int selectedBank() const;
    void SetUnitsRange(float low, float high);
    void SetCalibration(float gain, float offset);
    void GetCalibration(float& gain, float& offset) const;
    float UnitsLow() const;
    float HighLimit() const;
    float CountsLow() const;
    float CountsHigh() const;
    bool Written() const;
    const framework::EString& Units() const { return units_; }

protected:
    // Called under lock; the application classes clamp and round.
    virtual void writeHardwareCounts(float counts) = 0;
    // The counts low and high of the construction, for the hardware write.
    float CountsLowLocked() const { return countsLow_; }
    float CountsHighLocked() const { return countsHigh_; }

private:
    void RecomputeLocked();
    void ApplyLocked();

    framework::EString units_;
    float value_[kBanks] = {0.0f, 0.0f};
    uint8_t calibrated_[kBanks] = {1, 1};
    int selected_ = 0;
    float countsLow_, countsHigh_, unitsLow_, unitsHigh_;
    framework::LinearScale base_;
    framework::LinearScale calibration_;
    framework::LinearScale effective_;
    uint8_t written_ = 0;
};

} // namespace io
