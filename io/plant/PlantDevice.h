// PlantDevice: the simulated device "SIMPLANT", with no channels of its
// own, whose command language sets, clears and prints the plant.
#pragma once

#include "io/sim/ESimulatedIODriver.h"

namespace plant {

class Plant;

class PlantDevice : public io::AppSimulatedIODevice {
public:
    static constexpr uint16_t kClassId = 0x7A41;
    static constexpr uint16_t kDeviceId = 0x5A17;

    explicit PlantDevice(Plant& plant);
    bool Execute(io::SimTokenSource& tokens, framework::TextOutput& reply) override;

private:
    Plant& plant_;
};

} // namespace plant
