/*
 * Walks the enabled sensors with the valve open, asks for each one's actual pressure and makes it
 * the span, then closes the valve and stores the list, even when no span was set.
 */
#include "io/pressure/PressureCalibration.h"

#include "io/channels/DigitalChannels.h"
#include "io/pressure/PressureSensorList.h"

#include <algorithm>
#include <cmath>

namespace io {

namespace pressure {

int CalibratePressures(PressureSensorList& sensors, DigOutChannel* cylinderValve1,
                       const CalibrationSteps& steps, storage::FileSystem* fs) {
    if (cylinderValve1) cylinderValve1->setState(true, 0, false);
    int spans = 0;
    for (framework::RootObject* member : sensors.Members()) {
        auto* sensor = static_cast<AppPressureSensor*>(member);
        if (!sensor->Enabled()) continue;
        const float reading = sensor->Read(false);
        // Only the starting value is replaced; askPressure still gets the NaN in `reading`.
        float entered = std::isnan(reading) ? sensor->SpanMin() : reading;
        if (!steps.askPressure || !steps.askPressure(*sensor, reading, entered)) continue;
        // The editor keeps to the range; a caller that does not is held to it.
        entered = std::clamp(entered, sensor->SpanMin(), sensor->SpanMax());
        // SetSpan takes its own forced reading after the check; a failure of either beeps and
        // leaves the old span.
        if (sensor->SpanReadingAccepted() && sensor->SetSpan(entered))
            ++spans;
        else if (steps.errorBeep)
            steps.errorBeep();
    }
    if (cylinderValve1) cylinderValve1->setState(false, 0, false);
    if (fs) sensors.Store(*fs);
    return spans;
}

} // namespace pressure

} // namespace io
