// The diagnostic tests that run other modules' procedures: the photometer
// flow calibration (FCAL), the flow controllers' configuration (MFC), the
// pressure sensors' calibration (PCAL), the test channel's choice (TCHN),
// the backpressure compensation (PCOMP), the step-suppression settings
// (STEPSUPP) and the generator calibration (O3GEN).
#pragma once

#include "framework/EString.h"
#include "io/Forward.h"

#include <cstdint>
#include <functional>

namespace diagnostics {

class DiagnosticTestList;

struct ModuleTestServices {
    // FCAL: a notice shown for two seconds (soft keys cleared), the pump
    // start check (false when the pump did not start), a pause, the
    // photometer's flow before the slope (LPM, NaN when missing), the slope
    // and its setting (false when refused), the digit editor, the pump off.
    std::function<void(uint16_t textId)> notice;
    std::function<bool()> pumpStart;
    std::function<void(int ms)> sleep;
    std::function<float()> photoFlowUncorrected;
    std::function<float()> photoFlowSlope;
    std::function<bool(float slope)> setPhotoFlowSlope;
    std::function<bool(float& value, float low, float high, const framework::EString& label,
                       const framework::EString& unit, int decimals)>
        editNumber;
    std::function<void()> pumpOff;
    // MFC: "MFC CONFIGURATION" with these options.
    std::function<void(uint32_t options)> mfcConfiguration;
    // PCAL: the calibration of every enabled sensor through these steps.
    std::function<void(const io::pressure::CalibrationSteps& steps)> pressureCalibration;
    std::function<void()> errorBeep;
    // TCHN: TEST_CHAN_ID's editor with this label.
    std::function<void(const framework::EString& label)> editTestChannel;
    // PCOMP, STEPSUPP.
    std::function<void()> pressureCompensation;
    std::function<void()> stepSuppression;
    // O3GEN: the menu "O3 GEN CALIBRATION" from the front panel, the
    // calibration run itself for a host.
    std::function<void()> generatorMenu;
    std::function<void()> generatorCalibration;
};

// The access code's browse flag that opens the automatic-calibration
// settings of "MFC CONFIGURATION" (the factory code's).
constexpr uint32_t kMfcSettingsFlag = 0x0080;

// Installs the functions of FCAL, MFC, PCAL, TCHN, PCOMP, STEPSUPP and
// O3GEN on the list's tests.
void WireModuleTests(DiagnosticTestList& list, ModuleTestServices services);

// FCAL is offered only while the photometer is fitted (FACTORY_OPT bit 2).
void ApplyPhotometerOption(DiagnosticTestList& list, int32_t factoryOptions);

// The photometer flow calibration: the pump started, five seconds, then
// the operator's actual flow sets PHOTO_FLOW_SLOPE = actual / uncorrected;
// "INVALID FLOW MEASUREMENT" when the flow reads no positive number. The
// pump is off at the end.
void PhotoFlowCalibration(const ModuleTestServices& s);

// The steps PCAL gives the pressure calibration: the digit editor with
// "%S PRESS", the sensor's unit and calibration range, two decimals.
io::pressure::CalibrationSteps PressureCalibrationSteps(const ModuleTestServices& s);

} // namespace diagnostics
