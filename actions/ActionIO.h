// ActionIO: the valves, lamps and contact closures the actions switch
// directly, and MapActionIO, which reaches them in the instrument's I/O map.
#pragma once

#include <cstdint>

namespace actions {

enum class Valve : int {
    Purge,     // "PURGE_VALVE"
    Input,     // "INPUT_VALVE"
    Vent,      // "VENT_VALVE"
    Gpt,       // "GPT_VALVE"
    O3Gen,     // "O3_GEN_VALVE"
    O3Pump,    // "O3_PUMP_ON"
    OutputB,   // "OUTPUT_VALVE_B"
    CalActive, // "ST_CAL_ACTIVE"
};
constexpr int kValveCount = 8;

enum class Lamp : int {
    Active, // "ACTIVE_LED"
    Auto,   // "AUTO_LED"
};

// Indicator modes of a lamp.
namespace lampmode {
constexpr int kOff = 0;
constexpr int kBlinking = 1;
constexpr int kOn = 2;
} // namespace lampmode

class ActionIO {
public:
    virtual ~ActionIO() = default;
    virtual void SetValve(Valve valve, bool on) = 0;
    virtual bool ValveOn(Valve valve) const = 0;
    virtual void SetLamp(Lamp lamp, int mode) = 0;
    // The twelve "CONTROL_OUT_%d" outputs, bit 0 = output 1.
    virtual void SetControlOutputs(uint16_t bits) = 0;
    // The closed contacts of "CONTROL_IN_1" to "CONTROL_IN_12", bit 0 =
    // input 1 (the inputs are active low).
    virtual uint16_t ReadContactInputs() = 0;
};

const char* ValveName(Valve valve);

class MapActionIO : public ActionIO {
public:
    void SetValve(Valve valve, bool on) override;
    bool ValveOn(Valve valve) const override;
    void SetLamp(Lamp lamp, int mode) override;
    void SetControlOutputs(uint16_t bits) override;
    uint16_t ReadContactInputs() override;
};

} // namespace actions
