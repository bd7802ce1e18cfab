/*
 * Reads a SIMPLANT line into a PlantCommand and hands it to the Plant; a malformed line fails here
 * and never reaches the plant.
 */
#include "io/plant/PlantDevice.h"

#include "io/plant/Plant.h"

namespace plant {

PlantDevice::PlantDevice(Plant& plant)
    : io::AppSimulatedIODevice("SIMPLANT", kDeviceId, 0, 0, 0, 0), plant_(plant) {
    SetClassId(kClassId);
}

bool PlantDevice::Execute(io::SimTokenSource& tokens, framework::TextOutput& reply) {
    const PlantCommand command = ReadPlantCommand(tokens);
    return command.Valid() && plant_.Execute(command, reply);
}

} // namespace plant
