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

template <typename T> T* Var(uint16_t id) {
    settings::SetupVariableList* list = settings::Variables();
    return list && id ? list->Find<T>(id) : nullptr;
}

} // namespace

TempControllerSpec ZoneSpec(Zone zone, std::function<float()> readTemperature) {
    const ZoneRow& row = RowOf(zone);
    TempControllerSpec spec;
    spec.name = row.name;
    spec.priority = row.priority;
    spec.stackSize = 800;
    spec.pollPeriodMs = row.pollPeriodMs;
    spec.faultHoldMs = 300000;
    spec.checkWindowMs = 300000.0f;
    spec.minRiseDegC = 1.0f;
    spec.setPoint = Var<settings::FloatWarnVariable>(row.setPointId);
    if (iomap::IOMap* map = iomap::Map()) spec.heater = map->find<DigOutChannel>(row.heater);
    spec.warning = status::WarningFlag(row.warning);
    spec.readTemperature = std::move(readTemperature);
    return spec;
}

PIDVariables ZonePIDVariables(Zone zone) {
    const ZoneRow& row = RowOf(zone);
    return {Var<settings::FloatVariable>(row.cycle), Var<settings::FloatVariable>(row.proportional),
            Var<settings::FloatVariable>(row.integral),
            Var<settings::FloatVariable>(row.derivative)};
}

namespace {
bool Complete(const TempControllerSpec& spec) {
    return spec.name && spec.setPoint && spec.heater && spec.readTemperature;
}
} // namespace

std::unique_ptr<ETempController> CreateOnOffController(const TempControllerSpec& spec) {
    if (!Complete(spec)) return nullptr;
    return std::make_unique<ETempController>(spec);
}

std::unique_ptr<EPIDTempController> CreatePIDController(const TempControllerSpec& spec,
                                                        const PIDVariables& vars) {
    if (!Complete(spec) || !vars.cycleS || !vars.proportional || !vars.integral || !vars.derivative)
        return nullptr;
    return std::make_unique<EPIDTempController>(spec, vars);
}

std::unique_ptr<ETempController> CreateZoneController(Zone zone,
                                                      std::function<float()> readTemperature) {
    TempControllerSpec spec = ZoneSpec(zone, std::move(readTemperature));
    if (zone == Zone::PermOven1) return CreateOnOffController(spec);
    return CreatePIDController(spec, ZonePIDVariables(zone));
}

} // namespace control
