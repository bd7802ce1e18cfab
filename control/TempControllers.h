// The control module's creation calls: the fixed parameters of the
// instrument's three heated zones, and the controllers made from them. The
// owning modules (gas sources, ozone generator, photometer) create, run and
// keep their controller.
#pragma once

#include "control/EPIDTempController.h"
#include "control/ETempController.h"

#include <functional>
#include <memory>

namespace control {

// The zones the instrument has.
enum class Zone { PermOven1, O3Lamp, PhotoLamp };

// The zone's setup with its name, task priority, periods, set-point
// variable, heater channel (from the I/O map) and warning flag filled in;
// null pointers where the variables, the map or the flags do not exist yet.
// The caller adds the temperature reading and the notifications.
TempControllerSetup ZoneSetup(Zone zone, std::function<float()> readTemperature);
// The PID variables of a lamp zone (all null for the oven).
PIDVariables ZonePIDVariables(Zone zone);

// "PermTempCont1": an on/off controller. Null when the setup lacks its
// set-point, heater or temperature reading.
std::unique_ptr<ETempController> CreateOnOffController(const TempControllerSetup& setup);
// "O3LampTempCont", "PhLampTempCont": PID controllers. Null when the setup
// or a PID variable is missing.
std::unique_ptr<EPIDTempController> CreatePIDController(const TempControllerSetup& setup,
                                                        const PIDVariables& vars);
// The zone's controller as the instrument has it: on/off for the oven, PID
// for the lamps. Not yet running: call Run.
std::unique_ptr<ETempController> CreateZoneController(Zone zone,
                                                      std::function<float()> readTemperature);

} // namespace control
