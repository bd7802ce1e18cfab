/*
 * Carries bus transfers through a host driver, one packet each. The constructor opens the driver
 * file and programs the controller only if that succeeds. Under lock_, status_ keeps the outcome
 * of initialisation or of the last transfer handed to the driver; rejected arguments and an
 * unusable controller return their error without changing it.
 */
#include "io/i2c/PCF8584_Device.h"

#include "framework/Format.h"
#include "framework/Kernel.h"
#include "platform/DebugOutput.h"

#include <cstring>

namespace io {

PCF8584_Device::PCF8584_Device(EPC_Device* board, const Settings& settings,
                               std::unique_ptr<I2CHostDriver> driver)
    : board_(board), settings_(settings), driver_(std::move(driver)) {
    SetClassId(kClassId);
    // Later code calls driver_ without a null test, so a missing driver is replaced before first
    // use.
    if (!driver_) driver_ = std::make_unique<NullI2CHostDriver>();
    int error = 0;
    open_ = driver_->Open(kDriverFile, error);
    if (!open_) {
        platform::DebugOutput(
            framework::FormatString("CreateFile failed with error %d.\n", error).View());
        return;
    }
    Initialise();
}

PCF8584_Device::~PCF8584_Device() = default;

// Reset through the control port, program the own address and the clock,
// then the status register tells whether the controller is there.
void PCF8584_Device::Initialise() {
    // The lock is held through both pauses, so a transfer from another task waits until the set-up
    // is complete.
    framework::SemaphoreLock hold(lock_);
    driver_->WritePort(I2CHostDriver::Port::Control, 0);
    framework::kernel::Sleep(100);
    driver_->WritePort(I2CHostDriver::Port::Control, 3);
    framework::kernel::Sleep(100);
    // A control write selects the register that the next data write reaches, so each control and
    // data pair must stay together and in this order.
    driver_->WritePort(I2CHostDriver::Port::Control, kSelectOwnAddress);
    driver_->WritePort(I2CHostDriver::Port::Data, settings_.ownAddress);
    driver_->WritePort(I2CHostDriver::Port::Control, kSelectClock);
    driver_->WritePort(I2CHostDriver::Port::Data, settings_.clock);
    const uint8_t status = driver_->ReadPort(I2CHostDriver::Port::Control);
    // The status byte must match exactly; any other value counts as no controller.
    status_ = status == kStatusReady ? i2cerr::kOk : i2cerr::kNotDetected;
}

int PCF8584_Device::Read(int address, uint8_t* buffer, int count) {
    if (address < 0 || address > 255 || buffer == nullptr || count <= 0 || count > kMaxTransfer)
        return i2cerr::kGeneralFailure;
    framework::SemaphoreLock hold(lock_);
    if (!Usable()) return i2cerr::kNotDetected;
    I2CPacket packet;
    packet.bytes[0] = static_cast<uint8_t>(address);
    // The length travels in a single byte, so a count of 256 would arrive as 0; the transfer limit
    // must not exceed 255.
    packet.bytes[I2CPacket::kLengthByte] = static_cast<uint8_t>(count);
    const int got = driver_->Read(packet);
    // A short delivery is treated like a driver failure, and the caller's buffer is filled only
    // when the full count arrived.
    status_ = got == count ? i2cerr::kOk : i2cerr::kReceiveTimeout;
    if (status_ == i2cerr::kOk) std::memcpy(buffer, packet.Data(), static_cast<size_t>(count));
    return status_;
}

int PCF8584_Device::Write(int address, const uint8_t* data, int count) {
    // The limit is 254, one below that of Read, because a slave's read address is its write
    // address plus one.
    if (address < 0 || address > 254 || data == nullptr || count <= 0 || count > kMaxTransfer)
        return i2cerr::kGeneralFailure;
    framework::SemaphoreLock hold(lock_);
    if (!Usable()) return i2cerr::kNotDetected;
    I2CPacket packet;
    packet.bytes[0] = static_cast<uint8_t>(address);
    packet.bytes[I2CPacket::kLengthByte] = static_cast<uint8_t>(count);
    std::memcpy(packet.Data(), data, static_cast<size_t>(count));
    status_ = driver_->Write(packet) ? i2cerr::kOk : i2cerr::kTransmitTimeout;
    return status_;
}

int PCF8584_Device::Status() const {
    framework::SemaphoreLock hold(lock_);
    return status_;
}

} // namespace io
