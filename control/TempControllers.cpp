/*
 * Builds the controller of a zone from a constant table. The zone's row gives the timing and the
 * ids or names under which the set-point, heater, warning and PID variables are looked up, and the
 * factories turn the results into an on/off or a PID controller. Without a settings list or an I/O
 * map the lookups leave null pointers, and a factory given an incomplete setup returns null, so
 * both must exist before a controller is created.
 */
#include "control/TempControllers.h"

#include "io/map/IOMap.h"
#include "settings/Settings.h"
#include "settings/VariableIds.h"
#include "settings/VariableTypes.h"
#include "status/Warnings.h"

namespace control {
namespace {

struct ZoneRow {
    const char* name;
    int priority;
    uint32_t pollPeriodMs;
    uint16_t setPointId;
    const char* heater;
    status::Warning warning;
    uint16_t cycle, proportional, integral, derivative; // 0: on/off control
};

// The zone's numeric value is the index, so the rows must keep the order of the enumerators.
const ZoneRow& RowOf(Zone zone) {
    namespace v = settings::varid;
    static const ZoneRow rows[] = {
        {"PermTempCont1", 75, 1000, v::kPermSet1, "PERM_HTR_1", status::Warning::PermTemp1, 0, 0, 0,
         0},
        {"O3LampTempCont", 85, 2000, v::kO3GenLamp, "O3_GEN_HEATER", status::Warning::O3GenTemp,
         v::kO3LampCycle, v::kO3LampProp, v::kO3LampInteg, v::kO3LampDeriv},
        {"PhLampTempCont", 80, 2000, v::kPhotoLamp, "PHOTO_LAMP_HEATER",
         status::Warning::PhotoLampTemp, v::kPhotoCycle, v::kPhotoProp, v::kPhotoInteg,
         v::kPhotoDeriv},
    };
    return rows[static_cast<int>(zone)];
}

// An id of 0 gives null without a search, which is how a row marks a variable it does not have.
template <typename T> T* Var(uint16_t id) {
    settings::SetupVariableList* list = settings::Variables();
    return list && id ? list->Find<T>(id) : nullptr;
}

} // namespace

TempControllerSetup ZoneSetup(Zone zone, std::function<float()> readTemperature) {
    const ZoneRow& row = RowOf(zone);
    TempControllerSetup setup;
    setup.name = row.name;
    setup.priority = row.priority;
    setup.stackSize = 800;
    setup.pollPeriodMs = row.pollPeriodMs;
    setup.faultHoldMs = 300000;
    setup.checkWindowMs = 300000.0f;
    setup.minRiseDegC = 1.0f;
    setup.setPoint = Var<settings::FloatWarnVariable>(row.setPointId);
    if (io::map::IOMap* map = io::map::Map())
        setup.heater = map->Find<io::DigOutChannel>(row.heater);
    setup.warning = status::WarningFlag(row.warning);
    setup.readTemperature = std::move(readTemperature);
    return setup;
}

PIDVariables ZonePIDVariables(Zone zone) {
    const ZoneRow& row = RowOf(zone);
    return {Var<settings::FloatVariable>(row.cycle), Var<settings::FloatVariable>(row.proportional),
            Var<settings::FloatVariable>(row.integral),
            Var<settings::FloatVariable>(row.derivative)};
}

namespace {
// The warning flag may be missing, since the controller tests it before each use.
bool Complete(const TempControllerSetup& setup) {
    return setup.name && setup.setPoint && setup.heater && setup.readTemperature;
}
} // namespace

std::unique_ptr<ETempController> CreateOnOffController(const TempControllerSetup& setup) {
    if (!Complete(setup)) return nullptr;
    return std::make_unique<ETempController>(setup);
}

std::unique_ptr<EPIDTempController> CreatePIDController(const TempControllerSetup& setup,
                                                        const PIDVariables& vars) {
    if (!Complete(setup) || !vars.cycleS || !vars.proportional || !vars.integral ||
        !vars.derivative)
        return nullptr;
    return std::make_unique<EPIDTempController>(setup, vars);
}

std::unique_ptr<ETempController> CreateZoneController(Zone zone,
                                                      std::function<float()> readTemperature) {
    TempControllerSetup setup = ZoneSetup(zone, std::move(readTemperature));
    // The choice goes by the zone, not by the zeros in its row. Another on/off zone would have to
    // be named here too, because its null PID variables would make CreatePIDController return
    // null.
    if (zone == Zone::PermOven1) return CreateOnOffController(setup);
    return CreatePIDController(setup, ZonePIDVariables(zone));
}

} // namespace control
