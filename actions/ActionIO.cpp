#include "actions/ActionIO.h"

#include "io/map/IOMap.h"

namespace actions {

namespace {
// Indexed by the value of Valve, so the order must match the enum.
constexpr const char* kValveNames[kValveCount] = {
    "PURGE_VALVE",  "INPUT_VALVE", "VENT_VALVE",     "GPT_VALVE",
    "O3_GEN_VALVE", "O3_PUMP_ON",  "OUTPUT_VALVE_B", "ST_CAL_ACTIVE",
};
// Driver channels of the contact-closure inputs on the main board.
constexpr int kLowInputs = 0;   // CONTROL_IN_1 .. 6
constexpr int kHighInputs = 16; // CONTROL_IN_7 .. 12
constexpr int kGroupSize = 6;
} // namespace

const char* ValveName(Valve valve) {
    const int i = static_cast<int>(valve);
    return i >= 0 && i < kValveCount ? kValveNames[i] : "";
}

void MapActionIO::SetValve(Valve valve, bool on) {
    io::map::IOMap* map = io::map::Map();
    if (io::DigOutChannel* out = map ? map->Find<io::DigOutChannel>(ValveName(valve)) : nullptr)
        out->SetNormal(on);
}

bool MapActionIO::ValveOn(Valve valve) const {
    io::map::IOMap* map = io::map::Map();
    io::DigOutChannel* out = map ? map->Find<io::DigOutChannel>(ValveName(valve)) : nullptr;
    return out && out->stateOfBank(0);
}

void MapActionIO::SetLamp(Lamp lamp, int mode) {
    io::map::IOMap* map = io::map::Map();
    const char* name = lamp == Lamp::Active ? "ACTIVE_LED" : "AUTO_LED";
    if (auto* out = map ? map->Find<io::DigitalOutputChannel>(name) : nullptr)
        out->setIndicatorMode(mode);
}

void MapActionIO::SetControlOutputs(uint16_t bits) {
    if (io::map::IOMap* map = io::map::Map()) map->Channels().setControlOutputs(bits, 0x0FFF);
}

uint16_t MapActionIO::ReadContactInputs() {
    io::map::IOMap* map = io::map::Map();
    io::AppSimulatedIODevice* main = map ? map->Board(io::map::BoardId::Main) : nullptr;
    if (!main) return 0;
    const uint32_t high = main->ReadDigitalInputs(kHighInputs, kGroupSize);
    const uint32_t low = main->ReadDigitalInputs(kLowInputs, kGroupSize);
    return static_cast<uint16_t>(~(high * 64 + low) & 0x0FFF);
}

} // namespace actions
