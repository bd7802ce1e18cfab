// The flow-control module's boot entries and accessor: the two mass flow
// controllers "DIL1" and "CAL1" in their list, their stored properties and
// the flow and pressure test values of the message field.
#pragma once

#include "flow/MFControllerList.h"
#include "framework/ModuleSlot.h"
#include "io/Forward.h"
#include "status/Warnings.h"
#include "storage/Forward.h"

#include <cstdint>
#include <functional>

namespace flow {

constexpr uint16_t kDil1Code = 17397;
constexpr uint16_t kCal1Code = 19399;
// FACTORY_OPT bit "MFC FLOW CORRECTION": CAL1 corrects with the flow factor.
constexpr int32_t kFactoryFlowCorrection = 0x40;

struct FlowOptions {
    storage::FileSystem* fs = nullptr; // "CONFIG" for the stored properties
    io::map::IOMap* map = nullptr;     // the drives, flow inputs and valves
    int32_t factoryOptions = 0;        // FACTORY_OPT at start-up
    // The pressures in front of the controllers, PSIG (NaN when absent);
    // empty: the map's sensors "DILUENT" and "CAL GAS", enabled.
    std::function<float()> diluentPressure;
    std::function<float()> sourcePressure;
    // What the list asks of other modules. Left empty: the input valve of
    // the map, the limits of MFC_PRESS_LIMIT, the current gas source's flow
    // factor, the diagnostic-active flag and the front panel's line.
    MFControllerList::Environment environment;
};

// Boot step 19: the list with "DIL1" and "CAL1" (their default tables from
// the resource tables), then the stored properties. Replaces an earlier
// list. `owner` keeps it.
MFControllerList& InitFlowControllers(framework::ModuleOwner<MFControllerList>& owner,
                                      const FlowOptions& options);
// Where the list is installed: null before InitFlowControllers and after
// ShutdownFlowControllers.
framework::ModuleSlot<MFControllerList>& ControllersSlot();
MFControllerList* Controllers();
// After the display messages exist: the values of A-DIL, T-DIL, A-CAL,
// T-CAL, DIL PRES and CAL PRES come from the controllers.
void BindFlowMessages();
// The handler of a controller warning that went away: its bit is cleared in
// every controller and in the flow status.
void ClearControllerWarning(status::Warning which);
// The status monitor's pressure pass.
void CheckControllerPressures();
// End of the run (after the kernel stopped) and tests.
void ShutdownFlowControllers(framework::ModuleOwner<MFControllerList>& owner);

} // namespace flow
