// GasSourceList: the instrument's five gas sources in their fixed order,
// the one connected now, valve switching and the stored definitions
// "CONFIG/N480 SRC-%04x" (keyed by the source and gas lists' member IDs).
#pragma once

#include "framework/AMXSemaphore.h"
#include "framework/NamedObjectList.h"
#include "gas/GasSource.h"
#include "storage/Forward.h"

#include <cstdint>
#include <functional>
#include <mutex>

namespace gas {

// Source codes.
constexpr uint16_t kPort1 = 34835;
constexpr uint16_t kPort2 = 26939;
constexpr uint16_t kPort3 = 23288;
constexpr uint16_t kPort4 = 29876;
constexpr uint16_t kPermTube1 = 40908;

// The factory options that fit an ozone generator (O3 is then available).
constexpr int32_t kOzoneOptions = 0x22;

// Finds a digital output of the I/O map by name (null when absent).
using ValveFinder = std::function<io::DigOutChannel*(const char* name)>;

class GasSourceList : public framework::NamedObjectList {
public:
    static constexpr uint16_t kClassId = 30810;

    // PORT1..PORT4 on CYL_VALVE_1..4 and "PERM TUBE 1" on PERM_VALVE_1,
    // all empty.
    explicit GasSourceList(const ValveFinder& valves);
    ~GasSourceList() override;

    GasSource* Find(uint16_t code) const;
    PermGasSource* PermTube() const;
    // The first source in list order that holds the gas; none for NONE.
    GasSource* FindSourceForGas(int32_t gas) const;
    bool HasGas(int32_t gas) const { return FindSourceForGas(gas) != nullptr; }
    // ZERO always; O3 with the ozone generator options (mask 0x22); any
    // other gas when a source holds it.
    bool GasAvailable(int32_t gas, int32_t factoryOptions) const;

    // Closes every other source's valve, then opens this one's and makes
    // it current.
    void Select(GasSource* source);
    void CloseAll();
    void SetCurrent(GasSource* source);
    GasSource* Current() const;
    // The flow factor of the current source's first gas when that is a
    // user gas, else (and with no current source) 1.0.
    float FlowFactor() const;

    // "CONFIG/N480 SRC-%04x": (source IDs XOR gas IDs) XOR 1.
    framework::EString RecordName() const;
    // Writes the whole list (skipped while a store is running); the status.
    int Store(storage::FileSystem& fs);
    // Reads the record into the sources in order; a missing or damaged
    // record keeps the definitions. The storage status.
    int Load(storage::FileSystem& fs);

    framework::AMXSemaphore& Semaphore() { return semaphore_; }

private:
    mutable framework::AMXSemaphore semaphore_;
    GasSource* current_ = nullptr;
    std::mutex storing_;
};

// The filters of the front-panel views (gases and units offered where).
bool IsCylinderGas(int32_t gas);     // 102..106, 121, 122, 131, 133, 199; enabled user gases
bool IsPermeationGas(int32_t gas);   // SO2, NO2, NH3, H2S, NONE
bool IsGenerationUnit(int32_t unit); // PPB, PPM, UGM, MGM, PCT, PPT (also the cylinder units)

} // namespace gas
