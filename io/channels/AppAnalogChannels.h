// The analog channel classes of the instrument: A/D inputs and D/A outputs
// of the main I/O board and the D/A outputs of the I2C lamp-drive boards.
#pragma once

#include "io/channels/AnalogChannels.h"
#include "io/channels/AnalogConversion.h"
#include "io/channels/ChannelSemaphores.h"
#include "io/channels/IODevice.h"

#include <functional>

namespace io {

class AnalogInputChannel : public AnaInChannel {
public:
    static constexpr uint16_t kClassId = 0x7D30;
    static constexpr int kSettlingSteps = 7;

    // Units "MV", counts 0 to 80000 on 0 to 5000 mV, hold from flag 0x0400.
    AnalogInputChannel(const framework::EString& name, uint16_t id, IODevice* device, int adChannel,
                       uint32_t flags, ChannelSemaphores semaphores, int settlingIndex = 0);
    void Lock() const override;
    void Unlock() const override;
    // The gain entry "%S GAIN" (0.05 to 10.0, three decimals); an accepted
    // gain runs the gain hook.
    bool Edit(framework::EditContext* context, uint32_t flags) override;
    // What follows an accepted gain entry (the analog configuration applies
    // the A/D range again); empty: nothing.
    static void SetGainHook(std::function<void()> hook);

    // Millivolts less the offset (flag 0x1000), then the conversion object
    // when one is set and flag 0x8000 (input in millivolts) or 0x4000 (input
    // in volts) asks for it. The object converts by its own kind whichever
    // of the two flags names it.
    float engineeringValue(Force force);
    float EngineeringKelvin(Force force) { return engineeringValue(Force{force}) + 273.15f; }
    // Units high, divided by the gain when flag 0x2000 is set and it is positive.
    float FullScale() const;
    float Gain() const;
    void SetGain(float gain);
    float Offset() const;
    void SetOffset(float offset);
    int SettlingIndex() const;
    void SetSettlingIndex(int index);
    void SetConversion(AnalogConversionPtr conversion);
    AnalogConversionPtr Conversion() const;
    int AdChannel() const { return adChannel_; }

    // 33, 67, 133, 267, 533, 1067, 2133 ms; an index outside 0 to 6 is 33.
    static int SettlingMs(int index);

protected:
    float readHardwareCounts() override;
    void beginHardwareRead() override;
    void endHardwareRead() override;
    void EnterConversion(bool background) override;
    void LeaveConversion(bool background) override;

private:
    IODevice* device_;
    int adChannel_;
    ChannelSemaphores semaphores_;
    AnalogConversionPtr conversion_;
    float gain_ = 1.0f;
    float offset_ = 0.0f;
    int settlingIndex_;
};

// The construction values of an output's span record (a concentration of
// the gas model; only its full-scale value is used here).
struct OutputSpan {
    float value = 250.0f;
    int unit = 200;
    int gas = 101;
};

class AnalogOutputChannel : public AnaOutChannel {
public:
    static constexpr uint16_t kClassId = 0x3C84;
    static constexpr int kRangeTenthVolt = 500;
    static constexpr int kRangeOneVolt = 501;
    static constexpr int kRangeFiveVolt = 502;
    static constexpr int kRangeTenVolt = 503;
    static constexpr int kRangeCurrent = 504;

    // Units "MV", counts 0 to 4095; range 502 applied, then bank 0 = 0.0
    // (calibrated), which writes the hardware for the first time.
    AnalogOutputChannel(const framework::EString& name, uint16_t id, IODevice* device,
                        int daChannel, uint32_t flags, ChannelSemaphores semaphores,
                        AnaInChannel* feedback = nullptr);
    void Lock() const override;
    void Unlock() const override;
    bool InSignalList() const override; // flag 0x0001
    // With flag 0x4000 the numeric entry, then the override bank selected;
    // without it the configuration editor (false when none is installed).
    bool Edit(framework::EditContext* context, uint32_t flags) override;
    // The output's configuration editor (the front panel's output
    // properties), given the edit's format flags; empty: none.
    using ConfigurationEditor = std::function<bool(AnalogOutputChannel& output, uint32_t flags)>;
    static void SetConfigurationEditor(ConfigurationEditor editor);

    int RangeCode() const;
    // Codes 500 to 504: full scale, units range -5 % to +105 %, span scale;
    // clears the calibrated byte and resets the output adjustment. Other
    // codes are refused.
    bool SetRangeCode(int code);
    static float FullScaleOfRange(int code); // NaN for an unknown code
    float FullScale() const;
    bool OverRange() const;
    void SetOverRange(bool on);
    bool AutoCalibration() const;
    void SetAutoCalibration(bool on);
    bool IsCalibrated() const;
    void SetCalibrated(bool on);
    framework::LinearScale OutputAdjustment() const;
    void SetOutputAdjustment(const framework::LinearScale& scale);
    float OutputOffset() const;
    void SetOutputOffset(float offset); // gain 1, the given offset
    framework::LinearScale SpanScale() const;
    OutputSpan Span() const;
    void SetSpan(const OutputSpan& span);
    AnaInChannel* Feedback() const { return feedback_; }
    int DaChannel() const { return daChannel_; }
    // Analog calibration replaces this; without it nothing is calibrated.
    virtual bool autoCalibrate(bool interactive);

protected:
    void writeHardwareCounts(float counts) override;

private:
    void ApplySpanLocked();

    IODevice* device_;
    int daChannel_;
    ChannelSemaphores semaphores_;
    AnaInChannel* feedback_;
    int rangeCode_ = kRangeFiveVolt;
    float fullScale_ = 5000.0f;
    framework::LinearScale outputAdjustment_;
    OutputSpan span_;
    framework::LinearScale spanScale_;
    uint8_t overRange_ = 1;
    uint8_t autoCalibration_ = 1;
    uint8_t calibrated_ = 0;
};

// A D/A channel of an I2C lamp-drive board; always in the signal list.
class I2CAnalogOutputChannel : public AnaOutChannel {
public:
    static constexpr uint16_t kClassId = 0x5453;

    // Units "MV" 0 to 5000, flags 0; bank 0 = 0.0 written at construction.
    I2CAnalogOutputChannel(const framework::EString& name, IODevice* device, int daChannel,
                           float countsLow, float countsHigh, ChannelSemaphores semaphores);
    void Lock() const override;
    void Unlock() const override;
    bool InSignalList() const override { return true; }
    // The numeric entry, then the override bank selected.
    bool Edit(framework::EditContext* context, uint32_t flags) override;
    int DaChannel() const { return daChannel_; }

protected:
    void writeHardwareCounts(float counts) override;

private:
    IODevice* device_;
    int daChannel_;
    ChannelSemaphores semaphores_;
};

// Counts clamped into [low, high] and rounded (NaN gives low), as 16 bits.
uint16_t OutputCounts(float counts, float low, float high);

} // namespace io
