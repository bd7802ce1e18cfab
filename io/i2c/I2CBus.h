// The instrument's one I2C bus controller: created by the boot right after
// the CPU board, reached by the I2C display and expanders through Bus().
#pragma once

#include "framework/Forward.h"
#include "framework/ModuleSlot.h"
#include "io/i2c/I2CHostDriver.h"
#include "io/i2c/PCF8584_Device.h"

#include <memory>

namespace io {

class EPC_Device;

} // namespace io

namespace io {

namespace i2c {

// The controller settings the start-up options give (clock register 28).
PCF8584_Device::Settings SettingsFrom(const framework::StartupOptions& options);

// Boot item 2: a PCF8584 controller on `board` with those settings, over
// `driver` (the host's null driver when none is given), kept by `owner`.
// Replaces an earlier one. Returns the new controller.
PCF8584_Device& CreateBus(framework::ModuleOwner<PCF8584_Device>& owner, EPC_Device* board,
                          const framework::StartupOptions& options,
                          std::unique_ptr<I2CHostDriver> driver = nullptr);
// Where the controller is installed: null before CreateBus and once its
// owner has let it go.
framework::ModuleSlot<PCF8584_Device>& BusSlot();
PCF8584_Device* Bus();

} // namespace i2c

} // namespace io
