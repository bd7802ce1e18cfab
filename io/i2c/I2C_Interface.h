// I2C_Interface: the abstract I2C bus (lock, transfers, status) and the
// error codes shared by the bus controller and its slaves.
#pragma once

#include "framework/EString.h"
#include "framework/RootObject.h"

#include <cstdint>

namespace io {

namespace i2cerr {
constexpr int kOk = 0;
constexpr int kNotDetected = 1;     // device not detected at initialization time
constexpr int kTransmitBusBusy = 2; // bus busy timeout during transmit
constexpr int kTransmitTimeout = 3; // transmit timeout
constexpr int kTransmitAck = 4;     // transmit acknowledgment failure
constexpr int kReceiveBusBusy = 5;  // bus busy timeout during receive
constexpr int kReceiveTimeout = 6;  // receive timeout
constexpr int kReceiveAck = 7;      // receive acknowledgment failure
constexpr int kBadMessage = 8;      // unrecognized or incorrect receive message
constexpr int kChecksum = 9;        // receive checksum error
constexpr int kGeneralFailure = 10; // general failure
} // namespace i2cerr

class I2C_Interface : public framework::RootObject {
public:
    ~I2C_Interface() override;

    virtual void LockBus() = 0;
    virtual void UnlockBus() = 0;
    // Both return the error code of the transfer.
    virtual int Read(int address, uint8_t* buffer, int count) = 0;
    virtual int Write(int address, const uint8_t* data, int count) = 0;
    virtual int Status() const = 0;

    // The text of an error code; codes outside 0 to 10 are a general failure.
    static framework::EString StatusText(int code);
};

} // namespace io
