// The ozone module's public interface: what the actions, the diagnostics
// and the front panel ask of the ozone generator and the photometer. Every
// call is safe before the module is built (it then does nothing, or
// answers "not fitted" and NaN).
#pragma once

#include "ozone/GeneratorMessages.h"
#include "status/Forward.h"

#include <cstdint>
#include <functional>

namespace ozone {

// FACTORY_OPT bits of the ozone hardware.
namespace fitted {
constexpr int32_t kGenerator = 0x22;
constexpr int32_t kReferenceDetector = 0x20;
constexpr int32_t kPhotometer = 0x04;
} // namespace fitted

// --- Ozone generator ---------------------------------------------------

// Generates `ozonePpb` at `totalFlowLpm`; below O3_MIN_CONC the lamp goes
// off (fixed drive 0) instead.
void Generate(float ozonePpb, float totalFlowLpm, GenMode mode);
// The same in the mode O3_GEN_MODE chooses.
void GenerateInConfiguredMode(float ozonePpb, float totalFlowLpm);
// The mode O3_GEN_MODE chooses (CNST when the variable is missing).
GenMode ConfiguredMode();
void FixedDrive(float driveMv);
// Fixed drive O3_DEF_DRIVE: standby, other gases, the end of a calibration.
void StandbyDrive();
// Generator and photometer lamps off (the dark calibration).
void LampOff();
// Generator lamp off, photometer lamp on (purge, external-source bench).
void Idle();

// O3_GEN_FLOW while "O3_GEN_VALVE" is on, else 0 (LPM).
float OzoneFlowLpm();
void ValveOn();
void ValveOff();

bool GeneratorFitted();
bool ReferenceDetectorFitted();
bool PhotometerFitted();
// The generator's lamp is lit.
bool LampLit();
// The ozone-adjusting flag (set while the generator settles its output).
bool Adjusting();

// --- Photometer ----------------------------------------------------------

// The corrected, filtered ozone concentration (PPB) while the photometer
// measures the output (the photometer-measuring flag), NaN otherwise.
float ReportedConcentrationPpb();
// The corrected latest (unfiltered) concentration, NaN when invalid.
float LatestConcentrationPpb();
// Step suppression holds a reading back (the display blinks actual ozone).
bool IsHolding();
// The actions set this while the photometer is to measure their output.
void SetPhotometerMeasuring(bool measuring);
status::StatusFlag* PhotometerMeasuringFlag();
// The pump start check before measuring; `newAction` (when given) is asked
// once a second whether a new action arrived, which ends it with success.
bool PumpStart(const std::function<bool(int waitMs)>& newAction = {});

// --- Calibrations ----------------------------------------------------------

// What a calibration procedure needs of the front panel and the actions.
// Every member may be empty (the step is then skipped; a key wait without
// a keyboard just sleeps and returns -1).
struct CalibrationUi {
    std::function<void(const char* text)> show; // prompt line, soft keys cleared
    std::function<void(int key, const char* label)> labelKey;
    std::function<void()> clearKeys;
    // A key index, or -1 on time-out (or for the remote abort of a test, -2).
    std::function<int(int timeoutMs)> waitKey;
    // Asks for a concentration (PPB); false when cancelled.
    std::function<bool(float& ppb)> enterConcentration;
    // A manual zero-air action at `diluentLpm` with the generator in CNST at
    // `driveMv`; `measure` sets its photometer-measuring flag.
    std::function<void(float diluentLpm, float driveMv, bool measure)> submitManual;
    // Standby when gas flows (the end of a procedure).
    std::function<void()> standby;
    bool remote = false; // started by a remote diagnostic request
};

// What the procedures ask of the actions, filled in by the assembly (the
// actions sit above this module): a manual zero-air action with the
// generator in CNST at a drive, and the standby when gas flows.
struct CalibrationActions {
    std::function<void(float diluentLpm, float driveMv, bool measure)> submitManual;
    std::function<void()> standby;
};
// Kept by the generator's module (nothing without it).
void SetCalibrationActions(CalibrationActions actions);
CalibrationActions CalibrationActionsInForce();
// A CalibrationUi on the front panel's keys, line and editors with those
// actions (the menus run the procedures through it).
CalibrationUi PanelCalibrationUi();

// Dark offset: generator and photometer lamps off, six readings of
// "SP_MEAS_DET" into DARK_OFFSET, then the standby drive again.
void DarkCalibration(const CalibrationUi& ui);
// Bench zero (`span` false, actual 0) or span from the filtered raw reading;
// false (nothing changed) when the points or the result are invalid.
bool ComputeBenchCalibration(bool span, float actualPpb);
// The same from a given raw reading: the other point is the stored one;
// on success O3_SLOPE, O3_OFFSET and this point's two variables are stored.
bool ComputeBenchCalibration(bool span, float actualPpb, float rawPpb);
// The pressure-compensation calibration (diagnostic "PCOMP"); returns the
// result text it showed.
const char* PressureCompCalibration(const CalibrationUi& ui);
// The generator calibration run over the usable calibration points.
void GeneratorCalibrationRun(const CalibrationUi& ui);

} // namespace ozone
