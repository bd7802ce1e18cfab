// FIXME: the module behind the public interface; until it is built every
// call does nothing and answers "not fitted" and NaN.
#include "ozone/Ozone.h"

#include <cmath>

namespace ozone {

void Generate(float, float, GenMode) {}
void GenerateInConfiguredMode(float, float) {}
GenMode ConfiguredMode() {
    return GenMode::Const;
}
void FixedDrive(float) {}
void StandbyDrive() {}
void LampOff() {}
void Idle() {}
float OzoneFlowLpm() {
    return 0.0f;
}
void ValveOn() {}
void ValveOff() {}
bool GeneratorFitted() {
    return false;
}
bool ReferenceDetectorFitted() {
    return false;
}
bool PhotometerFitted() {
    return false;
}
bool LampLit() {
    return false;
}
bool Adjusting() {
    return false;
}
float ReportedConcentrationPpb() {
    return NAN;
}
float LatestConcentrationPpb() {
    return NAN;
}
bool IsHolding() {
    return false;
}
void SetPhotometerMeasuring(bool) {}
StatusFlag* PhotometerMeasuringFlag() {
    return nullptr;
}
bool PumpStart(const std::function<bool(int)>&) {
    return true;
}
void DarkCalibration(const CalibrationUi&) {}
bool ComputeBenchCalibration(bool, float) {
    return false;
}
const char* PressureCompCalibration(const CalibrationUi&) {
    return "";
}
void GeneratorCalibrationRun(const CalibrationUi&) {}

} // namespace ozone
