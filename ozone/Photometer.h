// Photometer: the signal processing of the UV photometer. It alternates the
// cell between the reference and the measure phase, waits for the lamp to
// settle, turns each pair of readings into a concentration through step
// suppression, smooths it with the adaptive filter and keeps the lamp's
// power cycle. Everything it reads and drives goes through PhotometerIO,
// whose waits advance the time it is given, so minute-long behaviour is
// tested without threads.
#pragma once

#include "control/EAdaptiveMAFilter.h"
#include "control/EMAFilter.h"
#include "framework/AMXSemaphore.h"
#include "framework/Forward.h"
#include "ozone/Concentration.h"
#include "ozone/StepSuppression.h"

#include <cstdint>

namespace ozone {

struct PhotometerSettings {
    float dwellS = 2.5f;
    int samples = 1;
    ConcentrationInputs concentration; // dark offset, path length, PDELTA_GAIN
    SpanCorrection span;
    int filterShort = 6, filterSize = 32;
    float filterDeltaPpb = 20.0f, filterPct = 5.0f, filterDelayS = 60.0f;
    bool filterAdapt = false;
    bool lampPowerCycle = false;
    float lampPowerPeriodH = 24.0f;
    float lampOffDelayS = 5.0f;
    float detectorValidDelayS = 60.0f;
    float refSdevLimitMv = 3.0f;
};

class PhotometerIO {
public:
    virtual ~PhotometerIO() = default;
    virtual PhotometerSettings Settings() = 0;
    virtual bool Fitted() = 0;
    virtual uint64_t NowMs() = 0;
    // False once the task is to stop.
    virtual bool WaitMs(uint32_t ms) = 0;
    virtual void SetMeasureValve(bool on) = 0;  // "PHOTO_REF_VALVE"
    virtual float Detector(bool reference) = 0; // "SP_REF_DET" / "SP_MEAS_DET", mV
    virtual float SamplePressureInHg() = 0;     // NaN without the sensor
    virtual float CellTempK() = 0;
    virtual bool Holding() = 0;   // the photometer-hold flag
    virtual bool Measuring() = 0; // the photometer-measuring flag
    virtual bool DiagnosticActive() = 0;
    virtual void ReportReferenceBad(bool bad) = 0;      // WPHOTOREF
    virtual void ReportLampUnstable(bool unstable) = 0; // WLAMPSTABIL
    virtual void PhotoLamp(bool on) = 0;
    virtual bool InStandby() = 0; // the current action is standby
    virtual void SetTestMessages(bool active) = 0;
};

class Photometer {
public:
    static constexpr float kRefLowMv = 2500.0f, kRefHighMv = 4999.0f;
    static constexpr uint64_t kSettlingMs = 60000;
    static constexpr int kSettlingWindow = 10;

    explicit Photometer(PhotometerIO& io);

    // Forever while fitted: settle, then measure (the task's body).
    void Run();
    // One measurement run: lamp settling, then pairs while fitted.
    void Measure();
    // Lamp settling: until the reference is valid and steady, at most a minute.
    void Settle();
    // One pair of phases with its checks (step 4 of the run).
    void Cycle();

    // Values, under "sgsm".
    float LatestPpb() const;      // corrected, NaN when invalid
    float ReportedPpb() const;    // corrected filtered value while measuring
    float RawFilteredPpb() const; // before the span correction; NaN when empty
    float LatestReferenceMv() const;
    float LatestMeasureMv() const;
    float PressureDeltaInHg() const;
    bool Holding() const;
    void SetPressureCompensation(bool on);
    void RequestPowerCycle();
    // The filter follows FILT_* (and its capacity FILT_SIZE at creation).
    void ConfigureFilter();
    void PrintStatistics(framework::TextOutput& channel, bool reset);
    StepSuppression& Steps() { return steps_; }
    framework::AMXSemaphore& Lock() const { return lock_; }

private:
    PhotometerSettings GetSettings() const;
    float readPhase(bool reference);
    bool ValidReference(float r);
    void Invalidate();
    float GetConcentration(float r, float m);
    void PowerCycle();

    PhotometerIO& io_;
    mutable framework::AMXSemaphore lock_{"sgsm", framework::AMXSemaphore::kResource};
    PhotometerSettings settings_;
    control::EAdaptiveMAFilter filter_;
    control::EMAFilter pressureAfterRef_, pressureAfterMeas_, cellTemp_;
    StepSuppression steps_;
    float latest_;
    float latestRef_, latestMeas_;
    bool compensation_ = true;
    bool menuPowerCycle_ = false;
    uint64_t lampCycleMs_ = 0;
    bool stopped_ = false; // a wait ended by the task's stop request
};

} // namespace ozone
