/*
 * Keeps the single bus controller in a function-local static, which CreateBus fills, Bus lends out
 * and DestroyBus empties. Nothing here locks it, so replacing or destroying it must not overlap
 * with use.
 */
#include "io/i2c/I2CBus.h"

#include "framework/StartupOptions.h"

namespace i2c {
namespace {

std::unique_ptr<PCF8584_Device>& Instance() {
    static std::unique_ptr<PCF8584_Device> bus;
    return bus;
}

} // namespace

PCF8584_Device::Settings SettingsFrom(const StartupOptions& options) {
    PCF8584_Device::Settings s;
    s.clock = 28;
    s.dataRegister = options.i2cDataRegister;
    s.controlRegister = options.i2cControlRegister;
    s.interruptVector = options.i2cInterruptVector;
    s.ownAddress = static_cast<uint8_t>(options.i2cOwnAddress);
    return s;
}

PCF8584_Device& CreateBus(EPC_Device* board, const StartupOptions& options,
                          std::unique_ptr<I2CHostDriver> driver) {
    // Destroys the old controller before the new one is constructed; the assignment alone would
    // let both exist for a moment. Pointers from an earlier Bus() call dangle afterwards.
    Instance().reset();
    Instance() = std::make_unique<PCF8584_Device>(board, SettingsFrom(options), std::move(driver));
    return *Instance();
}

PCF8584_Device* Bus() {
    return Instance().get();
}

void DestroyBus() {
    Instance().reset();
}

} // namespace i2c
