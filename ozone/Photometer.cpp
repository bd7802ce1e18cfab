/*
 * Drives the two-phase measurement loop and turns its readings into a filtered concentration. Run
 * waits for a fitted photometer and calls Measure, which settles the lamp and then repeats Cycle;
 * a Cycle reads the reference phase before the measure phase and passes valid pairs to steps_.
 * Step suppression computes through GetConcentration and hands results back through the
 * constructor's callbacks, which fill latest_ and filter_. The getters share this state under
 * lock_, which the loop holds for short updates and not across its waits. A failed wait in
 * readPhase sets stopped_, which ends the loops.
 */
#include "ozone/Photometer.h"

#include "control/ESDFilter.h"
#include "framework/Format.h"
#include "framework/TextOutput.h"

#include <algorithm>
#include <cmath>

namespace ozone {

namespace {

constexpr float kNaN = NAN;
constexpr int kRecompute = 197;
constexpr int kAverage = 6;
constexpr uint32_t kAdaptiveOptions = control::EAdaptiveMAFilter::kRelativeTest |
                                      control::EAdaptiveMAFilter::kAbsoluteTest |
                                      control::EAdaptiveMAFilter::kTimeCondition;

// Rounds to the nearest millisecond: 2.5 s gives 2500. Zero, negative and NaN seconds fail the
// comparison and give 0, so they never reach the unsigned cast.
uint32_t Ms(float seconds) {
    return seconds > 0.0f ? static_cast<uint32_t>(seconds * 1000.0f + 0.5f) : 0u;
}

} // namespace

// Members are built in declaration order, so settings_ must stay declared ahead of filter_, whose
// capacity it supplies. The clamp turns a filterSize of 0 into 1.
Photometer::Photometer(PhotometerIO& io)
    : io_(io), settings_(io.Settings()),
      filter_(kNaN, std::clamp(settings_.filterSize, 1, control::EMAFilter::kMaxCapacity),
              kRecompute),
      pressureAfterRef_(kNaN, kAverage, kAverage, kRecompute),
      pressureAfterMeas_(kNaN, kAverage, kAverage, kRecompute),
      cellTemp_(kNaN, kAverage, kAverage, kRecompute),
      steps_([this](float r, float m) { return GetConcentration(r, m); },
             {[this](float c) {
                  // This callback also records latest_; the second one feeds the filter alone and
                  // leaves LatestPpb unchanged. Cycle calls AddSample with lock_ held, so neither
                  // takes it.
                  latest_ = c;
                  filter_.AddAt(c, static_cast<uint32_t>(io_.NowMs()));
              },
              [this](float c) { filter_.AddAt(c, static_cast<uint32_t>(io_.NowMs())); }}),
      latest_(kNaN), latestRef_(kNaN), latestMeas_(kNaN) {
    ConfigureFilter();
}

void Photometer::ConfigureFilter() {
    framework::SemaphoreLock lock(lock_);
    settings_ = io_.Settings();
    const PhotometerSettings& s = settings_;
    filter_.Configure(s.filterShort, s.filterSize, 0, s.filterDelayS, s.filterPct * 0.01f,
                      s.filterDeltaPpb, s.filterAdapt ? kAdaptiveOptions : 0u);
}

// Called under "sgsm" by step suppression.
float Photometer::GetConcentration(float r, float m) {
    ConcentrationInputs in = settings_.concentration;
    in.cellTempK = cellTemp_.Value();
    in.pressureAfterMeasureInHg = pressureAfterMeas_.Value();
    in.pressureAfterReferenceInHg = pressureAfterRef_.Value();
    in.pressureDeltaCompensation = compensation_;
    return Concentration(r, m, in);
}

PhotometerSettings Photometer::GetSettings() const {
    framework::SemaphoreLock lock(lock_);
    return settings_;
}

float Photometer::readPhase(bool reference) {
    // Works on a copy so that lock_ is free during the dwell, which lasts 2.5 s by default.
    const PhotometerSettings s = GetSettings();
    io_.SetMeasureValve(!reference && io_.Measuring());
    // A stopping task reads no further: the module goes once the task ends.
    if (stopped_ || !io_.WaitMs(Ms(s.dwellS))) {
        stopped_ = true;
        return kNaN;
    }
    const int n = std::max(s.samples, 1);
    float sum = 0.0f;
    for (int i = 0; i < n; ++i)
        sum += io_.Detector(reference);
    return sum / static_cast<float>(n);
}

bool Photometer::ValidReference(float r) {
    // Both limits are valid, so 2500 mV passes, while NaN fails the comparisons. An active
    // diagnostic accepts any value.
    return io_.DiagnosticActive() || (r >= kRefLowMv && r <= kRefHighMv);
}

void Photometer::Invalidate() {
    framework::SemaphoreLock lock(lock_);
    latest_ = kNaN;
    filter_.Reset();
}

void Photometer::Settle() {
    control::ESDFilter deviation(0.0f, kSettlingWindow, kSettlingWindow, kRecompute);
    // The zero keeps a lone first reading from passing as steady: next to one of 3000 mV it gives
    // a large spread, until later readings push it out of the window.
    deviation.Add(0.0f);
    const uint64_t start = io_.NowMs();
    while (!stopped_ && io_.Fitted() && io_.NowMs() - start < kSettlingMs) {
        const float r = readPhase(true);
        const float m = readPhase(false);
        {
            framework::SemaphoreLock lock(lock_);
            latestRef_ = r;
            latestMeas_ = m;
        }
        deviation.Add(r);
        if (ValidReference(r) && deviation.Value() <= GetSettings().refSdevLimitMv) break;
    }
    steps_.RestartStartup(io_.NowMs());
}

void Photometer::PowerCycle() {
    const PhotometerSettings s = GetSettings();
    Invalidate();
    io_.PhotoLamp(false);
    io_.WaitMs(Ms(s.lampOffDelayS));
    io_.PhotoLamp(true);
    {
        framework::SemaphoreLock lock(lock_);
        steps_.Disarm();
    }
    io_.WaitMs(Ms(s.detectorValidDelayS));
    // Set after both waits, so the lamp period counts from the end of the power cycle.
    lampCycleMs_ = io_.NowMs();
    framework::SemaphoreLock lock(lock_);
    menuPowerCycle_ = false;
}

void Photometer::Cycle() {
    const float r = readPhase(true);
    if (stopped_) return;
    const float pRef = io_.SamplePressureInHg();
    bool use = false;
    {
        framework::SemaphoreLock lock(lock_);
        settings_ = io_.Settings();
        latestRef_ = r;
        pressureAfterRef_.Add(pRef);
    }
    if (io_.Holding()) {
        // On hold the pair is dropped: use stays false and the measure reading does not reach
        // steps_, yet temperature and pressure averages still advance.
        Invalidate();
    } else if (ValidReference(r)) {
        io_.ReportReferenceBad(false);
        framework::SemaphoreLock lock(lock_);
        steps_.AddSample(r, true, io_.NowMs());
        use = true;
    } else {
        io_.ReportReferenceBad(true);
        Invalidate();
    }
    const float m = readPhase(false);
    if (stopped_) return;
    bool cycleLamp = false;
    {
        framework::SemaphoreLock lock(lock_);
        latestMeas_ = m;
        // Temperature and pressure go in before AddSample, because GetConcentration reads these
        // averages for the pair being completed.
        cellTemp_.Add(io_.CellTempK());
        pressureAfterMeas_.Add(io_.SamplePressureInHg());
        if (use) steps_.AddSample(m, false, io_.NowMs());
        if (steps_.Config().enabled && steps_.Count() >= steps_.Config().warningSamples)
            io_.ReportLampUnstable(steps_.LampUnstable());
        const float hours = static_cast<float>(io_.NowMs() - lampCycleMs_) / 3600000.0f;
        // 86,400,000 ms make 24 h and meet the default period, but the periodic cycle also waits
        // for standby. Requests from steps_ or the menu do not.
        cycleLamp =
            (settings_.lampPowerCycle && hours >= settings_.lampPowerPeriodH && io_.InStandby()) ||
            steps_.PowerCycleRequested() || menuPowerCycle_;
    }
    // Runs after lock_ is released, since its waits take about 65 s by default and would block the
    // getters.
    if (cycleLamp) PowerCycle();
}

void Photometer::Measure() {
    lampCycleMs_ = io_.NowMs();
    io_.SetTestMessages(true);
    Invalidate();
    Settle();
    while (!stopped_ && io_.Fitted()) {
        Cycle();
        // A zero wait adds no delay; it picks up a stop request that PowerCycle's unchecked waits
        // may have met.
        if (stopped_ || !io_.WaitMs(0)) return;
    }
    io_.SetTestMessages(false);
}

void Photometer::Run() {
    for (;;) {
        if (io_.Fitted()) Measure();
        if (stopped_ || !io_.WaitMs(5000)) return;
    }
}

float Photometer::LatestPpb() const {
    framework::SemaphoreLock lock(lock_);
    // latest_ is stored uncorrected, so a new span applies to the value already held.
    return Correct(latest_, settings_.span);
}

float Photometer::RawFilteredPpb() const {
    framework::SemaphoreLock lock(lock_);
    auto& f = const_cast<control::EAdaptiveMAFilter&>(filter_);
    return f.Empty() ? kNaN : f.Value();
}

float Photometer::ReportedPpb() const {
    if (!io_.Measuring()) return kNaN;
    framework::SemaphoreLock lock(lock_);
    // RawFilteredPpb takes lock_ again, so the semaphore must allow its holder to re-enter.
    return Correct(RawFilteredPpb(), settings_.span);
}

float Photometer::LatestReferenceMv() const {
    framework::SemaphoreLock lock(lock_);
    return latestRef_;
}

float Photometer::LatestMeasureMv() const {
    framework::SemaphoreLock lock(lock_);
    return latestMeas_;
}

float Photometer::PressureDeltaInHg() const {
    framework::SemaphoreLock lock(lock_);
    const float meas = const_cast<control::EMAFilter&>(pressureAfterMeas_).Value();
    const float ref = const_cast<control::EMAFilter&>(pressureAfterRef_).Value();
    return std::isnan(meas) || std::isnan(ref) ? kNaN : meas - ref;
}

bool Photometer::Holding() const {
    framework::SemaphoreLock lock(lock_);
    return steps_.Holding();
}

void Photometer::SetPressureCompensation(bool on) {
    framework::SemaphoreLock lock(lock_);
    compensation_ = on;
}

void Photometer::RequestPowerCycle() {
    framework::SemaphoreLock lock(lock_);
    // Only sets a flag; Cycle acts on it after finishing its pair.
    menuPowerCycle_ = true;
}

void Photometer::PrintStatistics(framework::TextOutput& channel, bool reset) {
    framework::SemaphoreLock lock(lock_);
    if (reset) {
        steps_.ClearStatistics();
        return;
    }
    channel.WriteText(
        framework::FormatString("Photo Detector Statistics:\r\n  Total reference readings: "
                                "%d\r\n  Reference step changes:   %d (%0.4f%%)\r\n",
                                steps_.Count(), steps_.Steps(), steps_.StepPercent()));
}

} // namespace ozone
