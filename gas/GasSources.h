// The gas sources module: the source list with its stored definitions,
// the regulator pressure that the status monitor supervises, the
// permeation oven's controller "PermTempCont1" and the test values of the
// tube and the regulator, all following FACTORY_OPT.
#pragma once

#include "control/Forward.h"
#include "framework/ModuleSlot.h"
#include "gas/GasSourceList.h"
#include "io/Forward.h"
#include "storage/Forward.h"

#include <cstdint>

namespace gas {

// Factory option bits.
constexpr int32_t kPermTubeOption = 0x01;
constexpr int32_t kRegulatorOptions = 0x27;

struct SourceOptions {
    storage::FileSystem* fs = nullptr; // the record; null: definitions not stored
    io::map::IOMap* map = nullptr;     // valves, inputs and pressure sensors
};

// The source list, the oven controller and the options applied to them.
struct GasSourcesModule;
framework::ModuleSlot<GasSourcesModule>& GasSourcesSlot();

// Boot step 18: the list and its five sources, the stored definitions, the
// oven controller (created, not started), kept by `owner`. Calling it again
// starts afresh.
void InitGasSources(framework::ModuleOwner<GasSourcesModule>& owner, const SourceOptions& options);
// Start phase: starts the oven controller's task.
void StartGasSources();
// Boot step 31 and every change of FACTORY_OPT: the oven on or off with
// bit 0, the regulator supervision with mask 0x27, the PCT decimals with
// bit 3; the test values offered or withdrawn accordingly.
void ApplyFactoryOptions(int32_t factoryOptions);
// Binds the test values this module supplies (REG PRES, PERM1 TMP,
// PERM FLW, and the diluent and cal-gas pressures) to the message display,
// once that exists.
void AttachMessages();
// Stops the oven controller and removes the list (end of the run, tests).
void ShutdownGasSources(framework::ModuleOwner<GasSourcesModule>& owner);

// Null before InitGasSources.
GasSourceList* Sources();
// The oven controller "PermTempCont1" (null without its set-point, heater
// or input).
control::ETempController* PermOvenController();
// The regulator pressure (sensor "O3/PERM"), PSIG; false while its
// supervision is disabled or without a sensor.
bool RegulatorPressure(float& psig);
// Stores the source list; the storage status.
int StoreSources();

} // namespace gas
