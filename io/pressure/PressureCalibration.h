// The pressure calibration (the diagnostic test "PCAL"): with the first
// cylinder valve open, each enabled sensor in turn takes the pressure the
// operator enters as its span, unless its transducer reads too low.
#pragma once

#include "storage/Forward.h"

#include <functional>

namespace io {

class DigOutChannel;

} // namespace io

namespace io {

class AppPressureSensor;

namespace pressure {

class PressureSensorList;

struct CalibrationSteps {
    // Asks for the actual pressure with the prompt "%S PRESS" (the sensor's
    // name), its unit, between SpanMin and SpanMax, two decimals, starting
    // from `reading`; false when the operator leaves it unanswered.
    std::function<bool(AppPressureSensor& sensor, float reading, float& entered)> askPressure;
    // The error beep of a refused transducer.
    std::function<void()> errorBeep;
};

// Opens "CYL_VALVE_1" (bank 0, when given), calibrates every enabled
// sensor in list order, closes the valve and stores the list (when `fs` is
// given). Returns how many spans were set.
int CalibratePressures(PressureSensorList& sensors, DigOutChannel* cylinderValve1,
                       const CalibrationSteps& steps, storage::FileSystem* fs);

} // namespace pressure

} // namespace io
