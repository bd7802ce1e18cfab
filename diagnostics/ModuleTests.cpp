/*
 * Binds named diagnostic tests to procedures supplied as callbacks in ModuleTestServices.
 * WireModuleTests moves the services into shared storage and installs small functions that forward
 * to them. The photometer flow calibration and the pressure calibration's editing step are worked
 * out here; the other tests pass straight on to a callback. An empty callback is skipped or counts
 * as a missing reading or a refusal.
 */
#include "diagnostics/ModuleTests.h"

#include "diagnostics/Diagnostics.h"
#include "framework/Format.h"
#include "framework/TextLookup.h"
#include "ids/TextStrings.h"
#include "io/pressure/LinearPressureSensor.h"
#include "io/pressure/PressureCalibration.h"

#include <cmath>

namespace diagnostics {
namespace {

namespace text = ::ids::text;

constexpr int32_t kPhotometerFitted = 0x0004;
constexpr int kFlowSettleMs = 5000;
constexpr float kActualFlowLow = 0.1f, kActualFlowHigh = 99.999f;
constexpr int kFlowDecimals = 3;
constexpr int kPressureDecimals = 2;

// NaN marks a missing source, and it fails every "greater than zero" test in the flow calibration.
float Read(const std::function<float()>& reading) {
    return reading ? reading() : NAN;
}

void Call(const std::function<void()>& f) {
    if (f) f();
}

// A name the list does not hold is skipped silently.
void Wire(DiagnosticTestList& list, const char* name, DiagnosticTest::Function f) {
    if (DiagnosticTest* test = list.Find(framework::EString(name))) test->SetFunction(std::move(f));
}

} // namespace

void PhotoFlowCalibration(const ModuleTestServices& s) {
    if (s.notice) s.notice(text::kWaitingForFlow);
    if (s.pumpStart) s.pumpStart(); // a pump that did not start reads no flow
    if (s.sleep) s.sleep(kFlowSettleMs);
    const float slope = s.photoFlowSlope ? s.photoFlowSlope() : 1.0f;
    // The corrected flow is the editor's starting value, and the editor overwrites it with the
    // operator's figure.
    float actual = Read(s.photoFlowUncorrected) * slope;
    bool valid = actual > 0.0f; // NaN is no flow
    if (valid) {
        if (!s.editNumber || !s.editNumber(actual, kActualFlowLow, kActualFlowHigh,
                                           framework::LookupText(text::kActualPhotoFlow, 0),
                                           framework::LookupText(text::kLpm, 0), kFlowDecimals)) {
            // Cancelling leaves the slope alone and shows no notice, but the pump must still go
            // off.
            Call(s.pumpOff);
            return;
        }
        // The flow is read again because it may have moved while the operator was typing. With
        // 0.75 uncorrected and 0.9 entered, the new slope is 1.2.
        const float uncorrected = Read(s.photoFlowUncorrected);
        const float newSlope = actual / uncorrected;
        // The order matters: the setter is reached only with a positive flow and a finite slope,
        // and its refusal also ends in the invalid notice.
        valid = uncorrected > 0.0f && std::isfinite(newSlope) && s.setPhotoFlowSlope &&
                s.setPhotoFlowSlope(newSlope);
    }
    if (!valid && s.notice) s.notice(text::kInvalidFlowMeasurement);
    Call(s.pumpOff);
}

io::pressure::CalibrationSteps PressureCalibrationSteps(const ModuleTestServices& s) {
    io::pressure::CalibrationSteps steps;
    // The editor is captured by copy, so the step stays usable after the services object is gone.
    auto edit = s.editNumber;
    steps.askPressure = [edit](io::AppPressureSensor& sensor, float, float& entered) {
        const framework::EString label = framework::FormatString(
            framework::LookupText(text::kSensorPress, 0).c_str(), sensor.Name(0));
        return edit && edit(entered, sensor.SpanMin(), sensor.SpanMax(), label,
                            sensor.Unit().Name(0), kPressureDecimals);
    };
    steps.errorBeep = s.errorBeep;
    return steps;
}

void ApplyPhotometerOption(DiagnosticTestList& list, int32_t factoryOptions) {
    // Options 0x0006 enable the test and 0x0002 disable it.
    if (DiagnosticTest* fcal = list.Find(framework::EString("FCAL")))
        list.setEnabled(*fcal, (factoryOptions & kPhotometerFitted) != 0);
}

void WireModuleTests(DiagnosticTestList& list, ModuleTestServices services) {
    // Each installed function holds a share, so the services live as long as any of those
    // functions does.
    const auto s = std::make_shared<const ModuleTestServices>(std::move(services));
    Wire(list, "FCAL", [s](const Reply&, uint32_t) { PhotoFlowCalibration(*s); });
    Wire(list, "MFC", [s](const Reply&, uint32_t flags) {
        if (s->mfcConfiguration) s->mfcConfiguration(flags & kMfcSettingsFlag);
    });
    Wire(list, "PCAL", [s](const Reply&, uint32_t) {
        if (s->pressureCalibration) s->pressureCalibration(PressureCalibrationSteps(*s));
    });
    Wire(list, "TCHN", [s](const Reply&, uint32_t) {
        if (s->editTestChannel) s->editTestChannel(framework::LookupText(text::kTestChannel, 0));
    });
    Wire(list, "PCOMP", [s](const Reply&, uint32_t) { Call(s->pressureCompensation); });
    Wire(list, "STEPSUPP", [s](const Reply&, uint32_t) { Call(s->stepSuppression); });
    Wire(list, "O3GEN", [s](const Reply&, uint32_t flags) {
        // With kRemoteRun set the calibration starts directly; otherwise the menu opens.
        Call((flags & kRemoteRun) ? s->generatorCalibration : s->generatorMenu);
    });
}

} // namespace diagnostics
