/*
 * Carries out the actions' plant calls on the gas, flow, ozone and I/O modules. Sources are passed
 * as positions in the source list, with -1 for none, and concentrations are copied between the
 * actions' type and the gas model's. The module lists are fetched anew on each call and may be
 * null: commands are then dropped, and queries give a neutral value or the base class's answer.
 * The ozone calls are passed straight on.
 */
#include "actions/InstrumentPlant.h"

#include "actions/ActionModule.h"
#include "flow/FlowModule.h"
#include "gas/EGasConc.h"
#include "gas/EGasDesc.h"
#include "gas/EUnitDesc.h"
#include "gas/GasSources.h"
#include "gas/Gases.h"
#include "io/map/IOMap.h"
#include "ozone/Ozone.h"
#include "settings/Settings.h"
#include "settings/VariableIds.h"
#include "settings/VariableTypes.h"

#include <cmath>
#include <limits>

namespace actions {

namespace {

// The first entry is filled in place and the others are added in order, so a component index means
// the same on both sides.
gas::EGasConc ToGasConc(const ActionConc& c) {
    gas::EGasConc out;
    gas::GasConcEntry& first = out.First();
    first.value = c.first.fraction;
    first.unit = c.first.unit;
    first.gas = c.first.gas;
    for (const GasEntry& e : c.more) {
        gas::GasConcEntry g;
        g.value = e.fraction;
        g.unit = e.unit;
        g.gas = e.gas;
        out.Add(g);
    }
    return out;
}

// With no entries the result is a default ActionConc, whose first entry still exists and can be
// read.
ActionConc FromGasConc(const gas::EGasConc& c) {
    ActionConc out;
    for (int i = 0; i < c.Count(); ++i) {
        const gas::GasConcEntry& g = c.At(i);
        GasEntry e;
        e.fraction = g.value;
        e.unit = g.unit;
        e.gas = g.gas;
        if (i == 0)
            out.first = e;
        else
            out.more.push_back(e);
    }
    return out;
}

// Counts positions in the same member order as IndexOf, so the two undo each other as long as the
// list stays unchanged. A negative or too large index gives null.
gas::GasSource* SourceAt(int index) {
    gas::GasSourceList* list = gas::Sources();
    if (!list || index < 0) return nullptr;
    int i = 0;
    for (gas::GasSource* s : list->Members<gas::GasSource>())
        if (i++ == index) return s;
    return nullptr;
}

// Compares addresses, so the pointer must belong to this list; null or an unlisted source gives
// -1.
int IndexOf(const gas::GasSource* source) {
    gas::GasSourceList* list = gas::Sources();
    if (!list || !source) return -1;
    int i = 0;
    for (gas::GasSource* s : list->Members<gas::GasSource>()) {
        if (s == source) return i;
        ++i;
    }
    return -1;
}

// A missing list or variable reads as 0, which means no option bit is set.
int32_t FactoryOptions() {
    settings::SetupVariableList* vars = settings::Variables();
    auto* v = vars ? vars->Find<settings::IntegerVariable>(settings::varid::kFactoryOpt) : nullptr;
    return v ? v->Value() : 0;
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

} // namespace

uint16_t GasListChecksum() {
    framework::NamedObjectList* gases = gas::GasList();
    return gases ? gases->MemberIdChecksum() : 0;
}

framework::EString InstrumentPlant::UnitName(int32_t unit) const {
    gas::EUnitDesc* u = gas::FindUnit(unit);
    // A unit the gas model does not know still gets a name, from the base class.
    return u ? u->PrimaryName() : ActionPlant::UnitName(unit);
}
int InstrumentPlant::UnitDecimals(int32_t unit) const {
    gas::EUnitDesc* u = gas::FindUnit(unit);
    return u ? u->Decimals() : 0;
}
framework::EString InstrumentPlant::GasName(int32_t gas) const {
    gas::EGasDesc* g = gas::FindGas(gas);
    return g ? g->PrimaryName() : ActionPlant::GasName(gas);
}
bool InstrumentPlant::KnowsUnit(int32_t unit) const {
    return gas::FindUnit(unit) != nullptr;
}
bool InstrumentPlant::KnowsGas(int32_t gas) const {
    return gas::FindGas(gas) != nullptr;
}
float InstrumentPlant::ToUnit(int32_t gas, float fraction, int32_t unit) const {
    gas::EGasDesc* g = gas::FindGas(gas);
    // NaN marks a gas that cannot be converted, where 0 could pass for a real concentration.
    return g ? g->ToUnit(fraction, unit) : kNaN;
}
float InstrumentPlant::FromUnit(int32_t gas, float value, int32_t unit) const {
    gas::EGasDesc* g = gas::FindGas(gas);
    // Unlike ToUnit, an unknown gas hands the value back unchanged.
    return g ? g->FromUnit(value, unit) : value;
}

int InstrumentPlant::SourceForGas(int32_t gas) const {
    gas::GasSourceList* list = gas::Sources();
    return list ? IndexOf(list->FindSourceForGas(gas)) : -1;
}
bool InstrumentPlant::IsPermeation(int source) const {
    // Casting a null pointer gives null, so an index without a source counts as not permeation.
    return dynamic_cast<gas::PermGasSource*>(SourceAt(source)) != nullptr;
}
ActionConc InstrumentPlant::SourceConc(int source) const {
    gas::GasSource* s = SourceAt(source);
    return s ? FromGasConc(s->Conc()) : ActionConc();
}
void InstrumentPlant::FlowsFor(int source, const ActionConc& target, float totalLpm,
                               float& diluentLpm, float& sourceLpm) const {
    // Cleared first, so a caller gets 0 for both flows when the index names no source.
    diluentLpm = sourceLpm = 0.0f;
    if (gas::GasSource* s = SourceAt(source))
        s->FlowsFor(ToGasConc(target), totalLpm, diluentLpm, sourceLpm);
}
ActionConc InstrumentPlant::ConcentrationFrom(int source, const ActionConc& target,
                                              float diluentLpm, float sourceLpm) const {
    gas::GasSource* s = SourceAt(source);
    return s ? FromGasConc(s->ConcentrationFrom(ToGasConc(target), diluentLpm, sourceLpm))
             : ActionConc();
}
void InstrumentPlant::SelectSource(int source) {
    gas::GasSourceList* list = gas::Sources();
    // Needs both the list and a source at that index; otherwise the current selection stays.
    if (gas::GasSource* s = SourceAt(source); list && s) list->Select(s);
}
void InstrumentPlant::SetCurrentSource(int source) {
    // An index without a source passes null to SetCurrent, whereas SelectSource ignores it.
    if (gas::GasSourceList* list = gas::Sources()) list->SetCurrent(SourceAt(source));
}
void InstrumentPlant::CloseAllSources() {
    if (gas::GasSourceList* list = gas::Sources()) list->CloseAll();
}
int InstrumentPlant::CurrentSource() const {
    gas::GasSourceList* list = gas::Sources();
    return list ? IndexOf(list->Current()) : -1;
}
bool InstrumentPlant::GasAvailable(int32_t gas) const {
    gas::GasSourceList* list = gas::Sources();
    // The factory options are read at each call, so a changed option counts at once.
    return list ? list->GasAvailable(gas, FactoryOptions()) : ActionPlant::GasAvailable(gas);
}

void InstrumentPlant::RequestFlow(int groupMask, float lpm) {
    // The mask is narrowed to 16 bits for the controllers, so group bits must lie within the low
    // 16.
    if (flow::MFControllerList* c = flow::Controllers())
        c->RequestFlow(static_cast<uint16_t>(groupMask), lpm);
}
void InstrumentPlant::FlowOff(int groupMask) {
    if (flow::MFControllerList* c = flow::Controllers()) c->Off(static_cast<uint16_t>(groupMask));
}
float InstrumentPlant::Capacity(int groupMask) const {
    flow::MFControllerList* c = flow::Controllers();
    return c ? c->Capacity(static_cast<uint16_t>(groupMask)) : 0.0f;
}
float InstrumentPlant::MeasuredFlow(int groupMask) const {
    flow::MFControllerList* c = flow::Controllers();
    return c ? c->MeasuredFlow(static_cast<uint16_t>(groupMask)) : 0.0f;
}
void InstrumentPlant::AutoZeroCheck() {
    flow::MFControllerList* c = flow::Controllers();
    if (!c || !c->AutoCalibrationDue()) return;
    // A newer action abandons the dwell.
    c->ZeroCalibrate(flow::ZeroCalKind::Automatic, [](int ms) {
        // This callback returns true to carry on and false to stop, the reverse of
        // WaitForNewerAction. Without a module it returns true at once and does no waiting itself.
        ActionModule* m = Module();
        return !(m && m->WaitForNewerAction(ms));
    });
}

void InstrumentPlant::Generate(const ActionConc& ozone, float totalLpm, int mode) {
    // The generator takes PPB. The conversion uses the entry's gas and fraction; its own unit
    // plays no part.
    const float ppb = ToUnit(ozone.first.gas, ozone.first.fraction, unitcode::kPPB);
    ozone::Generate(ppb, totalLpm, static_cast<ozone::GenMode>(mode));
}
void InstrumentPlant::FixedDrive(float mV) {
    ozone::FixedDrive(mV);
}
void InstrumentPlant::Idle() {
    ozone::Idle();
}
float InstrumentPlant::DriveReading() const {
    io::map::IOMap* map = io::map::Map();
    auto* drive = map ? map->Keep().o3GenDrive : nullptr;
    // Reads the bank selected at this moment. A missing map or channel gives NaN, so it cannot be
    // taken for a drive of 0.
    return drive ? drive->ValueOfBank(drive->selectedBank()) : kNaN;
}
bool InstrumentPlant::OzoneAdjusting() const {
    return ozone::Adjusting();
}
void InstrumentPlant::SetMeasuring(bool on) {
    ozone::SetPhotometerMeasuring(on);
}
bool InstrumentPlant::PumpStart(const std::function<bool(int waitMs)>& newAction) {
    // Here true from the callback means that a newer action has arrived, the opposite of the
    // callback in AutoZeroCheck.
    return ozone::PumpStart(newAction);
}
float InstrumentPlant::ReportedOzonePpb() const {
    return ozone::ReportedConcentrationPpb();
}

} // namespace actions
