/*
 * Builds the bus controller from the start-up options and gives callers one place to reach it.
 * CreateBus passes settings and driver to the owner, while Bus reads the slot and may return null.
 */
#include "io/i2c/I2CBus.h"

#include "framework/StartupOptions.h"

namespace io {

namespace i2c {
namespace {

// Constant initialisation makes the slot valid before any dynamic initialiser runs, whatever the
// order of the source files.
constinit framework::ModuleSlot<PCF8584_Device> gSlot;

} // namespace

PCF8584_Device::Settings SettingsFrom(const framework::StartupOptions& options) {
    PCF8584_Device::Settings s;
    s.clock = 28;
    s.dataRegister = options.i2cDataRegister;
    s.controlRegister = options.i2cControlRegister;
    s.interruptVector = options.i2cInterruptVector;
    s.ownAddress = static_cast<uint8_t>(options.i2cOwnAddress);
    return s;
}

PCF8584_Device& CreateBus(framework::ModuleOwner<PCF8584_Device>& owner, EPC_Device* board,
                          const framework::StartupOptions& options,
                          std::unique_ptr<I2CHostDriver> driver) {
    return owner.Create(board, SettingsFrom(options), std::move(driver));
}

framework::ModuleSlot<PCF8584_Device>& BusSlot() {
    return gSlot;
}

PCF8584_Device* Bus() {
    return gSlot.Get();
}

} // namespace i2c

} // namespace io
