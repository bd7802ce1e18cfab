// The instrument's analog configuration: built on the I/O map's channels,
// its records loaded at start-up, and the A/D range step of the map's
// configuration handed to it.
#pragma once

#include "framework/ModuleSlot.h"
#include "io/analog/AnalogConfig.h"
#include "storage/Forward.h"

namespace io {

namespace map {
class IOMap;
}

namespace analog {

// Boot: the configuration over the map's analog inputs and outputs; the
// map's A/D range step becomes the configuration's. `owner` keeps it,
// replacing an earlier one.
AnalogConfig& CreateAnalogConfig(framework::ModuleOwner<AnalogConfig>& owner, map::IOMap& map,
                                 storage::FileSystem* fs);
// Where the configuration of the run is installed (null before
// CreateAnalogConfig and after DestroyAnalogConfig).
framework::ModuleSlot<AnalogConfig>& ConfigSlot();
AnalogConfig* Config();
// Boot steps 29 and 30; the A/D range follows the ADC record.
void LoadOutputConfiguration();
void LoadInputConfiguration();
// The status monitor's checks: each calibration saves its record when it
// succeeds.
bool InputsCalibrated();
bool OutputsCalibrated();
bool CalibrateInputs();
bool CalibrateOutputs();
// Before the map goes: the hooks removed, then the owner's configuration.
void DestroyAnalogConfig(framework::ModuleOwner<AnalogConfig>& owner);

} // namespace analog

} // namespace io
