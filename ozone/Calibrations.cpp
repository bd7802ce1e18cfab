// The photometer calibrations (dark offset, bench zero and span, pressure
// compensation), the generator calibration run and the pump start check.
#include "framework/Format.h"
#include "framework/FrontPanel.h"
#include "framework/Kernel.h"
#include "framework/Stopwatch.h"
#include "frontpanel/messages/MessageModule.h"
#include "io/map/IOMap.h"
#include "io/tables/CalPoint.h"
#include "ozone/BenchCalibration.h"
#include "ozone/Ozone.h"
#include "ozone/OzoneModule.h"
#include "ozone/OzoneVariables.h"
#include "status/StatusFlag.h"

#include <cmath>
#include <vector>

namespace ozone {

namespace detail {
// May be null, so DarkCalibration tests it before each use.
status::StatusFlag* PhotometerHoldFlag();
}

namespace {

constexpr float kNaN = NAN;
// The last of the eight panel keys, numbered 0 to 7.
constexpr int kExitKey = 7;
// Kept apart from -1, which means that a wait ran out without a key: the loops count -1 as elapsed
// time but treat this value as an abort.
constexpr int kRemoteAbort = -2;

// Finds the channel anew on each call and gives null when no map is loaded or the name is unknown,
// so callers test the result before using it.
template <typename T> T* Channel(const char* name) {
    return io::map::Map() ? io::map::Map()->Find<T>(name) : nullptr;
}

void Show(const CalibrationUi& ui, const framework::EString& text) {
    if (ui.show) ui.show(text.c_str());
}

// Without a key source the wait becomes a plain sleep that reports "no key". Loops built on it
// therefore keep their pace, and the generator run still counts its time down.
int WaitKey(const CalibrationUi& ui, int ms) {
    if (ui.waitKey) return ui.waitKey(ms);
    framework::kernel::Sleep(static_cast<uint32_t>(ms));
    return -1;
}

// A generator calibration point: drive (mV), duration (minutes), enabled.
struct CalPointSpec {
    float driveMv;
    float minutes;
    bool enabled;
    // Points under 1 mV or under 0.1 minute (6 seconds) count as unused. The run applies this test
    // both when it totals the minutes and when it steps through the points, so the percentage fits
    // the points really run.
    bool Usable() const { return enabled && driveMv >= 1.0f && minutes >= 0.1f; }
};

// A copy of the stored points, so the run holds no lock while it waits.
std::vector<CalPointSpec> CalibrationPoints() {
    std::vector<CalPointSpec> points;
    WithCalibrationPoints([&](io::CalPointList& list) {
        // The list ends at the first null that At returns.
        for (int i = 0; io::CalPoint* p = list.At(i); ++i)
            points.push_back({p->DriveMv(), p->Minutes(), p->Enabled()});
    });
    return points;
}

} // namespace

// Builds the callbacks for a run at the instrument. Without a panel only submitManual and standby
// are filled in, which is why the calibrations test each callback before calling it. The panel
// lambdas fetch the panel again on every call instead of keeping a pointer.
CalibrationUi PanelCalibrationUi() {
    CalibrationUi ui;
    CalibrationActions actions = CalibrationActionsInForce();
    ui.submitManual = std::move(actions.submitManual);
    ui.standby = std::move(actions.standby);
    if (!framework::panel::Get()) return ui;
    ui.show = [](const char* text) {
        if (framework::panel::Services* p = framework::panel::Get()) {
            // Clearing the labels with each new line means that a caller wanting an EXIT key must
            // label it again after every Show.
            p->ClearLabels(0, 7);
            p->ShowLine(text);
        }
    };
    ui.labelKey = [](int key, const char* label) {
        if (framework::panel::Services* p = framework::panel::Get()) p->SetLabel(key, label);
    };
    ui.clearKeys = [] {
        if (framework::panel::Services* p = framework::panel::Get()) p->ClearLabels(0, 7);
    };
    ui.waitKey = [](int ms) {
        framework::panel::Services* p = framework::panel::Get();
        if (!p) {
            framework::kernel::Sleep(static_cast<uint32_t>(ms));
            return -1;
        }
        const int key = p->WaitKey(ms);
        // Folding everything outside 0 to 7 into -1 keeps a panel code from being mistaken for
        // kRemoteAbort.
        return key >= 0 && key < 8 ? key : -1;
    };
    ui.enterConcentration = [](float& ppb) {
        framework::panel::Services* p = framework::panel::Get();
        if (!p) return false;
        p->Beep();
        ppb = 0.0f;
        return p->EditNumber(ppb, 0.0f, 20000.0f, "ACTUAL CONC", "PPB", 1);
    };
    return ui;
}

// Averages six forced detector readings, one second apart, taken with the lamp off, and offers the
// mean to the dark offset variable. Whether SetFloatVar accepts it decides which of the two
// messages appears.
void DarkCalibration(const CalibrationUi& ui) {
    Show(ui, "CALIBRATING DARK OFFSET");
    status::StatusFlag* hold = detail::PhotometerHoldFlag();
    // The hold condition is raised before the lamp goes off and dropped only after StandbyDrive,
    // so it spans the whole dark period.
    if (hold) hold->SetCondition(true);
    LampOff();
    framework::kernel::Sleep(2000);
    float sum = 0.0f;
    for (int i = 1; i <= 6; ++i) {
        framework::kernel::Sleep(1000);
        auto* in = Channel<io::AnaInChannel>("SP_MEAS_DET");
        // A missing channel adds NaN, which carries through the sum and makes the mean NaN as
        // well.
        sum += in ? in->readValue(io::Force::Yes, io::Calibrated::Yes) : kNaN;
        Show(ui, framework::FormatString("DARK CAL %0.0f%% COMPLETE",
                                         static_cast<float>(i) * 100.0f / 6.0f));
    }
    const float mean = sum / 6.0f;
    framework::kernel::Sleep(500);
    if (SetFloatVar(kVarDarkOffset, mean))
        Show(ui, framework::FormatString("DARK OFFSET=%0.1f MV", mean));
    else
        Show(ui, framework::FormatString("INVALID DARK OFFS=%0.1f MV", mean));
    framework::kernel::Sleep(2000);
    StandbyDrive();
    if (hold) hold->SetCondition(false);
}

// Uses the photometer's present raw value as the new point. Without a photometer that value is
// NaN, which ComputeBench refuses, so nothing is stored.
bool ComputeBenchCalibration(bool span, float actualPpb) {
    Photometer* p = PhotometerInstance();
    return ComputeBenchCalibration(span, actualPpb, p ? p->RawFilteredPpb() : kNaN);
}

// Replaces one of the two stored points with the new measurement and fits the line through both.
// With a stored zero of 0/0, a slope constant of 1 and a span reading of 380 for an actual 400,
// the slope is 400 / 380 = 1.053 and the offset 0.
bool ComputeBenchCalibration(bool span, float actualPpb, float x) {
    BenchPoint zero{FloatVar(kVarPhotoZero, 0.0f), FloatVar(kVarActZero, 0.0f)};
    BenchPoint spanPoint{FloatVar(kVarPhotoSpan, 400.0f), FloatVar(kVarActSpan, 400.0f)};
    if (span)
        spanPoint = {x, actualPpb};
    else
        zero = {x, actualPpb};
    BenchLimits limits;
    FloatRange(kVarO3Slope, limits.slopeLow, limits.slopeHigh);
    FloatRange(kVarO3Offset, limits.offsetLow, limits.offsetHigh);
    const BenchResult r = ComputeBench(zero, spanPoint, FloatVar(kVarO3SlopeConst, 1.0f), limits);
    // Leaving before the first write keeps slope, offset and both stored points as they were when
    // the result is refused.
    if (!r.ok) return false;
    SetFloatVar(kVarO3Slope, r.slope);
    SetFloatVar(kVarO3Offset, r.offset);
    // Only the measured point is written. The other one came from its variables and stays there
    // for the next calibration to pair with.
    if (span) {
        SetFloatVar(kVarPhotoSpan, spanPoint.rawPpb);
        SetFloatVar(kVarActSpan, spanPoint.actualPpb);
    } else {
        SetFloatVar(kVarPhotoZero, zero.rawPpb);
        SetFloatVar(kVarActZero, zero.actualPpb);
    }
    return true;
}

// Runs zero air for the set time, then derives the gain that cancels the remaining reading. The
// returned text lives in a thread-local string, so it is valid until the same thread calls this
// again.
const char* PressureCompCalibration(const CalibrationUi& ui) {
    static thread_local framework::EString result;
    Photometer* p = PhotometerInstance();
    if (ui.clearKeys) ui.clearKeys();
    if (ui.submitManual) ui.submitManual(5.0f, 0.0f, true);
    // Compensation is off during the run so that the reading still holds the whole pressure
    // effect; otherwise the gain in force would already be part of it. It is turned on again below
    // for every outcome, aborts included.
    if (p) p->SetPressureCompensation(false);
    framework::Stopwatch watch;
    watch.Start();
    const float duration = FloatVar(kVarPdeltaCalDur, 5.0f);
    bool aborted = false;
    for (;;) {
        const float raw = p ? p->RawFilteredPpb() : kNaN;
        Show(ui, framework::FormatString("PRESSURE COMP O3=%0.1f %0.0f%%", raw,
                                         watch.Minutes() * 100.0f / duration));
        if (ui.labelKey) ui.labelKey(kExitKey, "EXIT"); // the line clears the keys
        if (watch.Minutes() >= duration) {
            float c = kNaN, dp = kNaN;
            if (p) {
                // Both values are read under one hold of the photometer's lock so that they belong
                // together. Without a photometer they stay NaN.
                framework::SemaphoreLock lock(p->Lock());
                c = p->RawFilteredPpb();
                dp = p->PressureDeltaInHg();
            }
            float low = -200.0f, high = 200.0f;
            FloatRange(kVarPdeltaGain, low, high);
            const PressureCompResult r = ComputePressureComp(c, dp, low, high);
            switch (r.outcome) {
            case PressureCompOutcome::Invalid:
                result = "PRESSURE OR CONC INVALID";
                break;
            case PressureCompOutcome::DeltaInvalid:
                result = framework::FormatString("PRESSURE DELTA INVALID: %0.4f", dp);
                break;
            case PressureCompOutcome::Passed:
                // Only a passed result changes the stored gain. For example, c = 3 PPB at a delta
                // of -0.5 in-Hg gives -3 / -0.5 = 6.
                SetFloatVar(kVarPdeltaGain, r.gain);
                result = framework::FormatString("PRESSURE COMP PASSED: %0.2f", r.gain);
                break;
            case PressureCompOutcome::Failed:
                result = framework::FormatString("PRESSURE COMP FAILED: %0.2f", r.gain);
                break;
            }
            break;
        }
        // Each wait also sets the pace of the display, so the end of the run may be noticed up to
        // five seconds late. Keys other than EXIT just start the next pass.
        const int key = WaitKey(ui, 5000);
        if (key == kExitKey || key == kRemoteAbort || !framework::kernel::IsRunning()) {
            result = "PRESSURE COMP ABORTED";
            aborted = true;
            break;
        }
    }
    if (p) p->SetPressureCompensation(true);
    if (ui.standby) ui.standby();
    Show(ui, result);
    if (aborted) {
        if (ui.clearKeys) ui.clearKeys();
        framework::kernel::Sleep(2000);
    } else {
        if (ui.labelKey) ui.labelKey(kExitKey, "EXIT");
        // Keeps the result on display until EXIT, a remote abort or shutdown. Without a key source
        // the loop is skipped, since no key could ever end it.
        for (int key = 0; framework::kernel::IsRunning() && ui.waitKey && key != kExitKey &&
                          key != kRemoteAbort;)
            key = WaitKey(ui, 1000);
    }
    return result.c_str();
}

// Drives the lamp at each usable point for its minutes, then appends the measured ozone, reference
// reading and drive to the emptied table. The table is saved only when the run reaches its end.
void GeneratorCalibrationRun(const CalibrationUi& ui) {
    const std::vector<CalPointSpec> points = CalibrationPoints();
    float total = 0.0f;
    for (const CalPointSpec& pt : points)
        if (pt.Usable()) total += pt.minutes;
    // Returning here, before the table is cleared, keeps the present table when there is nothing
    // to run.
    if (!(total > 0.0f)) {
        Show(ui, "NO O3 GEN CAL POINTS");
        return;
    }
    Show(ui, "CALIBRATING O3 GEN");
    WithDriveTable([](DriveTable& t) { t.Clear(); });
    const float flow = FloatVar(kVarTargetFlow, 2.0f);
    // The generator's own flow is part of the total, so the diluent is the rest: 2.0 - 0.105 =
    // 1.895 with the defaults.
    const float diluent = flow - FloatVar(kVarO3GenFlow, 0.105f);
    // Percent per minute: points totalling 20 minutes advance the display by 5 for each minute.
    const float factor = 100.0f / total;
    const bool photometer = PhotometerFitted();
    float elapsed = 0.0f;
    bool cancelled = false;
    for (const CalPointSpec& pt : points) {
        if (!pt.Usable()) continue;
        if (ui.clearKeys) ui.clearKeys();
        if (ui.submitManual) ui.submitManual(diluent, pt.driveMv, photometer);
        for (float left = pt.minutes; left > 0.0f && !cancelled;) {
            Show(ui, framework::FormatString("O3 GEN CAL %0.1f%% COMPLETE", elapsed * factor));
            if (ui.labelKey) ui.labelKey(kExitKey, "EXIT"); // the line clears the keys
            const int key = WaitKey(ui, 1000);
            // A host's abort cancels like EXIT: a wait it ends at once must
            // not count as a second of the point.
            if (key == kExitKey || key == kRemoteAbort || !framework::kernel::IsRunning())
                cancelled = true;
            // Only a wait that ran its full second counts, so pressing other keys does not shorten
            // the point. One minute takes 60 such waits.
            if (key == -1) {
                left -= 1.0f / 60.0f;
                elapsed += 1.0f / 60.0f;
            }
        }
        if (cancelled) break;
        float ppb = kNaN;
        // Without a photometer the operator types in the concentration; having no way to ask, or
        // an entry given up, cancels the whole run.
        if (photometer)
            ppb = ReportedConcentrationPpb();
        else if (!ui.enterConcentration || !ui.enterConcentration(ppb)) {
            cancelled = true;
            break;
        }
        // An unreadable concentration drops this point only, and the run goes on with the next.
        if (std::isnan(ppb)) continue;
        auto* ref = Channel<io::AnaInChannel>("O3_GEN_REF_DET");
        const float refMv = ReferenceDetectorFitted() && ref
                                ? ref->readValue(io::Force::Yes, io::Calibrated::Yes)
                                : 0.0f;
        WithDriveTable([&](DriveTable& t) {
            // The key is built from the total flow, not the diluent: 400 PPB at 2 LPM gives 0.2 x
            // 400 x 2 = 160.
            t.Append(DriveEntry{DriveTable::KeyOf(ppb, flow), refMv, pt.driveMv});
        });
    }
    if (cancelled) {
        Show(ui, "O3 GEN CAL CANCELED");
        if (ui.remote) framework::kernel::Sleep(2000);
        // The table in memory holds only part of a run at this point, so the stored one is brought
        // back; if that fails, the table is emptied rather than left half filled.
        if (!ReloadDriveTable()) WithDriveTable([](DriveTable& t) { t.Clear(); });
    } else {
        Show(ui, "STORING O3 CALIBRATION");
        SaveDriveTable(true);
    }
    if (ui.standby) ui.standby();
}

// Switches the pump on and, if the startup check is enabled, waits for enough flow, pulsing the
// pump after every ten failed checks. A missing pump channel, a disabled check or a pump already
// on returns true at once.
bool PumpStart(const std::function<bool(int)>& newAction) {
    auto* pump = Channel<io::DigOutChannel>("O3_PUMP_ON");
    if (!pump) return true;
    if (!BoolVar(kVarO3PumpStartup, false)) {
        pump->SetNormal(true);
        return true;
    }
    if (pump->CurrentState()) return true;
    auto* valve = Channel<io::DigOutChannel>("PHOTO_REF_VALVE");
    auto* flowIn = Channel<io::AnalogInputChannel>("PHOTO_FLOW");
    if (valve) {
        valve->SetOverride(false);
        valve->selectSource(1);
    }
    // Puts the valve back on source 0; every way out of the loop below calls it.
    auto release = [valve] {
        if (valve) valve->selectSource(0);
    };
    framework::kernel::Sleep(1000);
    pump->SetNormal(true);
    framework::Stopwatch watch;
    watch.Start();
    for (;;) {
        for (int i = 0; i < 10; ++i) {
            // A given newAction is called in place of the one-second sleep. When it returns true,
            // the pump is switched off and the check ends at once.
            if (newAction) {
                if (newAction(1000)) {
                    pump->SetNormal(false);
                    release();
                    return true;
                }
            } else if (!framework::kernel::Sleep(1000)) {
                release();
                return false;
            }
            const float flow = flowIn ? flowIn->engineeringValue(io::Force::Yes) *
                                            FloatVar(kVarPhotoFlowSlope, 1.0f)
                                      : kNaN;
            // A missing flow channel yields NaN, which fails this comparison, so such a check can
            // end only by timeout, newAction or shutdown.
            if (flow >= FloatVar(kVarO3PumpMinFlow, 0.2f)) {
                release();
                return true;
            }
            // The watch is not restarted after a pulse, so the limit covers all rounds together.
            // With the default 30 seconds it runs out after about three of them.
            if (watch.Seconds() > FloatVar(kVarO3PumpTimeout, 30.0f)) {
                frontpanel::messages::ActivateWarning(status::Warning::O3Pump);
                release();
                return false;
            }
        }
        pump->SetNormal(false);
        framework::kernel::Sleep(static_cast<uint32_t>(FloatVar(kVarO3PumpPulse, 0.5f) * 1000.0f));
        pump->SetNormal(true);
    }
}

} // namespace ozone
