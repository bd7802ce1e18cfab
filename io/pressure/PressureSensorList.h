// The instrument's four pressure sensors, in list order "DILUENT",
// "CAL GAS", "O3/PERM" and "SAMPLE", with the semaphore "PSen" and their
// record "CONFIG/N480 PSN-%04x" (keyed by the list's member IDs).
#pragma once

#include "framework/AMXSemaphore.h"
#include "framework/NamedObjectList.h"
#include "io/pressure/LinearPressureSensor.h"
#include "storage/Forward.h"

#include <cstdint>
#include <functional>

namespace io {

namespace pressure {

// Sensor IDs.
constexpr uint16_t kDiluent = 5555;
constexpr uint16_t kCalGas = 33556;
constexpr uint16_t kO3Perm = 2638;
constexpr uint16_t kSample = 42769;

// Finds an analog input of the I/O map by name (null when absent).
using InputFinder = std::function<AnaInChannel*(const char* name)>;

class PressureSensorList : public framework::NamedObjectList {
public:
    // Creates the four sensors on their inputs; the DILUENT calibration
    // range goes up to 100 PSIG with the high-pressure diluent option.
    PressureSensorList(const InputFinder& inputs, bool highPressureDiluent);
    ~PressureSensorList() override;

    AppPressureSensor* Find(uint16_t id) const;
    framework::AMXSemaphore& Semaphore() { return semaphore_; }
    // The high-pressure diluent option changed (FACTORY_OPT bit 0x10).
    void SetHighPressureDiluent(bool on);

    // "CONFIG/N480 PSN-%04x" with MemberIdChecksum XOR 1.
    framework::EString RecordName() const;
    // Reads the record into the sensors in list order; a missing or damaged
    // record keeps the points as they are. Returns the storage status.
    int Load(storage::FileSystem& fs);
    // Writes the list image; returns the storage status.
    int Store(storage::FileSystem& fs);

private:
    framework::AMXSemaphore semaphore_;
};

} // namespace pressure

} // namespace io
