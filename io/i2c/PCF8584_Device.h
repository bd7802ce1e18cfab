// PCF8584_Device: the I2C bus controller, reached through the host's I2C
// driver file; serialises whole transfers under the bus lock "i2cs".
#pragma once

#include "framework/AMXEventGroup.h"
#include "framework/AMXSemaphore.h"
#include "io/i2c/I2CHostDriver.h"
#include "io/i2c/I2C_Interface.h"

#include <memory>

namespace io {

class EPC_Device;

class PCF8584_Device : public I2C_Interface {
public:
    static constexpr uint16_t kClassId = 0x688B;
    static constexpr const char* kDriverFile = "I2C1:";
    static constexpr int kMaxTransfer = I2CPacket::kMaxData;
    // Register programming of the controller at initialisation.
    static constexpr uint8_t kSelectOwnAddress = 160;
    static constexpr uint8_t kSelectClock = 193;
    static constexpr uint8_t kStatusReady = 129;

    struct Settings {
        uint8_t clock = 28;
        uint32_t dataRegister = 0x32C;
        uint32_t controlRegister = 0x32F;
        uint32_t interruptVector = 13;
        uint8_t ownAddress = 0x57;
    };

    // Opens the driver file and initialises the controller; without a
    // driver file, or when the controller does not answer, every transfer
    // reports "device not detected".
    PCF8584_Device(EPC_Device* board, const Settings& settings,
                   std::unique_ptr<I2CHostDriver> driver);
    ~PCF8584_Device() override;
    PCF8584_Device(const PCF8584_Device&) = delete;
    PCF8584_Device& operator=(const PCF8584_Device&) = delete;

    void LockBus() override { lock_.Acquire(); }
    void UnlockBus() override { lock_.Release(); }
    // Address below 256, count 1 to 255; "receive timeout" when the driver
    // delivers another count.
    int Read(int address, uint8_t* buffer, int count) override;
    // Address up to 254, count 1 to 255.
    int Write(int address, const uint8_t* data, int count) override;
    int Status() const override;

    const Settings& ControllerSettings() const { return settings_; }
    EPC_Device* BoardDevice() const { return board_; }
    bool DriverOpen() const { return open_; }

private:
    void Initialise();
    bool Usable() const { return open_ && status_ != i2cerr::kNotDetected; }

    EPC_Device* board_;
    Settings settings_;
    std::unique_ptr<I2CHostDriver> driver_;
    bool open_ = false;
    mutable framework::AMXSemaphore lock_{"i2cs", framework::AMXSemaphore::kResource};
    framework::AMXEventGroup events_{"8584"};
    int status_ = i2cerr::kNotDetected;
};

} // namespace io
