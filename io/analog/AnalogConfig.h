// AnalogConfig: the A/D and D/A converter settings of the main I/O board,
// their self-calibration against the reference inputs and the read-back
// inputs, and the two records that keep them ("CONFIG/N480 ADC-%04x" and
// "CONFIG/N480 DAC-%04x").
#pragma once

#include "framework/EString.h"
#include "framework/Forward.h"
#include "storage/Forward.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace io {

class AnalogInputChannel;
class AnalogOutputChannel;

} // namespace io

namespace io {

namespace analog {

// A/C frequency codes and A/D range codes.
constexpr uint16_t k50Hz = 0x00;
constexpr uint16_t k60Hz = 0x80;
constexpr uint16_t kRange5V = 0x50;
constexpr uint16_t kRange10V = 0x30;
constexpr uint16_t kRangeBipolar5V = 0x20;

constexpr float kMinLimit = 0.05f; // percent of full scale
constexpr float kMaxLimit = 20.0f;
constexpr int kRecordVersion = 2;

struct ADSettings {
    uint16_t acFrequency = k60Hz;
    uint16_t range = kRange5V;
    float offsetLimit = 2.0f;
    float slopeLimit = 5.0f;
    bool calibrated = false;
};

struct DASettings {
    float offsetLimit = 2.0f;
    float slopeLimit = 10.0f;
    bool allCalibrated = false;
};

// The channels the calibrations work on (owned by the I/O map).
struct AnalogChannels {
    std::vector<AnalogInputChannel*> inputs;            // in list order
    std::vector<AnalogOutputChannel*> outputs;          // the analog output list
    AnalogInputChannel* refGround = nullptr;            // "REF_GND"
    AnalogInputChannel* ref4096 = nullptr;              // "REF_4096_MV"
    framework::AMXSemaphore* calibrationLock = nullptr; // "ACAL"
    uint16_t channelChecksum = 0;                       // of the signal list: the record key
};

class AnalogConfig {
public:
    static constexpr int kCalibrationWaitMs = 1000;
    static constexpr int kReads = 5;

    explicit AnalogConfig(AnalogChannels channels);

    // Interactive progress and error texts (front panel); empty: none shown.
    void SetShowText(std::function<void(const framework::EString& text)> show) {
        show_ = std::move(show);
    }
    // Interactive outcomes that stay readable (two seconds on the panel);
    // empty: shown as progress texts.
    void SetShowResult(std::function<void(const framework::EString& text)> show) {
        showResult_ = std::move(show);
    }

    ADSettings AdSettings() const;
    DASettings DaSettings() const;
    // Each clears the A/D calibrated flag and applies the range; an unknown
    // code is refused.
    bool SetACFrequency(uint16_t code);
    bool SetADRange(uint16_t code);
    // Limits outside 0.05 to 20.0 % are refused.
    bool SetADLimits(float offsetLimit, float slopeLimit);
    bool SetDALimits(float offsetLimit, float slopeLimit);

    // Counts full scale of the frequency, units of the range (times the gain
    // of the inputs with flag 0x2000) on every input.
    void ApplyADRange();
    // The A/D against "REF_GND" and "REF_4096_MV"; on success every input
    // takes the calibration and the "ADC" record is saved.
    bool CalibrateAD(bool interactive);
    // One output against its read-back input.
    bool autoCalibrate(AnalogOutputChannel& output, bool interactive);
    // Every output with auto-calibration on (not "CURR"); true when one of
    // them calibrated.
    bool CalibrateAllDA(bool interactive);
    bool AdCalibrated() const;
    bool AllDACalibrated() const;
    void RecomputeAllCalibrated();
    // Every output of the list: value into `bank` (calibrated, forced), bank selected.
    void SetAllOutputs(float value, int bank);
    // The D/A test pattern on the front panel: the outputs with flag 0x0002
    // step through 0, 20, ... 100 % of full scale every five seconds; key 0
    // pauses and resumes, EXIT ends, and the outputs return to bank 0.
    // False when "ACAL" stays busy or there is no front panel.
    bool RunTestPattern();

    // The record bodies, in field order. Loading reads the whole record
    // first and applies it only when it is complete; values out of their
    // ranges keep what was there.
    void StoreADC(framework::Archive& archive) const;
    bool LoadADC(framework::Archive& archive);
    void StoreDAC(framework::Archive& archive) const;
    bool LoadDAC(framework::Archive& archive);
    framework::EString AdcRecordName() const;
    framework::EString DacRecordName() const;
    // Through the file system (0 or the storage status).
    int SaveADC(storage::FileSystem& fs) const;
    int SaveDAC(storage::FileSystem& fs) const;
    int LoadADC(storage::FileSystem& fs);
    int LoadDAC(storage::FileSystem& fs);
    // Where the successful calibrations save their record; null: not saved.
    void SetFileSystem(storage::FileSystem* fs) { fs_ = fs; }
    storage::FileSystem* GetFileSystem() const { return fs_; }

    const AnalogChannels& Channels() const { return channels_; }

private:
    bool TakeCalibrationLock();
    void GiveCalibrationLock();
    void Show(const framework::EString& text) const;
    void ShowResult(const framework::EString& text) const;
    bool AutoCalibrateLocked(AnalogOutputChannel& output, bool interactive);
    bool AutomaticPart(AnalogOutputChannel& output, bool interactive);
    // The front-panel parts (AnalogPanel.cpp): the output adjusted with the
    // soft keys against an external meter.
    bool ManualVoltage(AnalogOutputChannel& output);
    bool ManualCurrent(AnalogOutputChannel& output);

    AnalogChannels channels_;
    mutable std::recursive_mutex mutex_; // the settings ("aias", "aoas")
    ADSettings ad_;
    DASettings da_;
    storage::FileSystem* fs_ = nullptr;
    std::function<void(const framework::EString&)> show_;
    std::function<void(const framework::EString&)> showResult_;
};

// An output's calibration applies to its counts: the millivolt scale `mv`
// (wanted value to commanded value) carried over through the base scale.
void SetOutputCalibration(AnalogOutputChannel& output, const framework::LinearScale& mv);
// `fraction` of the output's full scale through its output adjustment,
// into bank 1 (calibrated), bank 1 selected.
void OutputFraction(AnalogOutputChannel& output, float fraction);

// Mean of `count` reads after one discarded read, forced; NaN when a read is.
float MeanOfReads(const std::function<float()>& read, int count);

} // namespace analog

} // namespace io
