/*
 * Builds the controller list at start-up and links it to the rest of the program.
 * InitFlowControllers fills the environment functions that the caller left empty, creates the
 * list, adds the diluent and source controllers and then loads stored properties over their
 * defaults. The message bindings, the warning handler and the pressure check all go through
 * Controllers() when they run, so they tolerate a list that does not exist yet or has been shut
 * down.
 */
#include "flow/FlowModule.h"

#include "framework/FrontPanel.h"
#include "framework/Kernel.h"
#include "framework/TextLookup.h"
#include "frontpanel/messages/MessageIds.h"
#include "frontpanel/messages/MessageModule.h"
#include "gas/GasSources.h"
#include "ids/Tables.h"
#include "ids/TextStrings.h"
#include "io/map/IOMap.h"
#include "io/tables/Tables.h"
#include "settings/Settings.h"
#include "settings/VariableIds.h"
#include "settings/VariableTypes.h"
#include "status/StatusOutputs.h"

#include <cmath>
#include <memory>

namespace flow {
namespace {

// Both controllers share kControllerGroup and differ in the second bit, so a mask can address one
// side or the two together.
constexpr uint16_t kSourceGroupFlags = MFController::kSourceGroup | MFController::kControllerGroup;
constexpr uint16_t kDiluentGroupFlags =
    MFController::kDiluentGroup | MFController::kControllerGroup;

// constinit guarantees initialisation at compile time, so the slot can be read before other static
// objects are constructed.
constinit framework::ModuleSlot<MFControllerList> gSlot;

// The text, or `fallback` when the text table does not hold it.
framework::EString TextOr(uint16_t id, const char* fallback) {
    const framework::EString text = framework::LookupText(id, 0);
    // A failed lookup is recognised by the text "INVALID", so a stored text with exactly that
    // content would also be replaced by the fallback.
    return text == framework::EString("INVALID") ? framework::EString(fallback) : text;
}

bool PressureLimits(float& low, float& high) {
    settings::SetupVariableList* vars = settings::Variables();
    auto* v =
        vars ? vars->Find<settings::FloatWarnVariable>(settings::varid::kMfcPressLimit) : nullptr;
    // On failure `low` and `high` are left untouched; the caller must look at the result before
    // using them.
    if (!v) return false;
    low = v->WarnLow();
    high = v->WarnHigh();
    return true;
}

float SourceFlowFactor() {
    gas::GasSourceList* sources = gas::Sources();
    // A factor of 1 leaves flows unscaled when there is no source list.
    return sources ? sources->FlowFactor() : 1.0f;
}

// On the message line of the front panel, for the caller's activity.
void ShowOnPanel(const framework::EString& text, int seconds) {
    framework::panel::Services* p = framework::panel::Get();
    if (!p) return;
    p->ShowLine(text);
    // Blocks the calling activity while the line is shown: 2 seconds become 2000 ms. Without a
    // panel the function returns at once, with no wait.
    framework::kernel::Sleep(static_cast<uint32_t>(seconds) * 1000u);
}

bool DiagnosticActive() {
    const status::StatusFlag* f = status::DiagnosticFlag();
    return f && f->IsActive();
}

// The sensor's reading through the map's sensor list; the sensor and its
// input are enabled for the controller that reads it.
std::function<float()> SensorReader(io::map::IOMap* map, uint16_t id) {
    // Looking the sensor up also switches it on, so call this only for a sensor that will be used.
    // An unknown sensor or a missing map gives an empty function. The returned reader keeps a
    // plain pointer, so the sensor must outlive the controller that uses it.
    io::AppPressureSensor* sensor = map ? map->PressureSensors().Find(id) : nullptr;
    if (!sensor) return {};
    sensor->SetEnabled(true);
    // The cast yields null when the input is another kind of channel, and background sampling is
    // then left alone.
    if (auto* input = dynamic_cast<io::AnalogInputChannel*>(sensor->Input()))
        input->setBackgroundSampling(true);
    return [sensor] { return sensor->Read(false); };
}

MFController::Signals SignalsOf(io::map::IOMap* map, const char* drive, const char* flowInput,
                                const char* valve, std::function<float()> pressure) {
    MFController::Signals s;
    s.pressure = std::move(pressure);
    // The pressure reader is set before this exit, so a controller without a map still gets its
    // pressure while the channels keep their defaults.
    if (!map) return s;
    auto* out = map->Find<io::AnalogOutputChannel>(drive);
    s.drive = out;
    s.flowInput = map->Find<io::AnaInChannel>(flowInput);
    s.valve = map->Find<io::DigOutChannel>(valve);
    // The full scale comes from the real drive channel; without one the default in Signals stays.
    // The table editor and the sensor offset limits depend on this kind of value.
    if (out) s.driveFullScaleMv = out->FullScale();
    return s;
}

} // namespace

MFControllerList& InitFlowControllers(framework::ModuleOwner<MFControllerList>& owner,
                                      const FlowOptions& o) {
    // Works on a copy, and each default is filled in only where the caller supplied nothing, so
    // tests or other modules can replace single functions.
    MFControllerList::Environment env = o.environment;
    if (!env.inputValve && o.map) env.inputValve = o.map->Find<io::DigOutChannel>("INPUT_VALVE");
    if (!env.pressureLimits) env.pressureLimits = &PressureLimits;
    if (!env.flowFactor) env.flowFactor = &SourceFlowFactor;
    if (!env.diagnosticActive) env.diagnosticActive = &DiagnosticActive;
    if (!env.show) env.show = &ShowOnPanel;
    std::function<float()> dilPressure = o.diluentPressure;
    std::function<float()> calPressure = o.sourcePressure;
    // The map's sensor is looked up, and thereby enabled, only when the caller passed no pressure
    // function.
    if (!dilPressure) dilPressure = SensorReader(o.map, io::pressure::kDiluent);
    if (!calPressure) calPressure = SensorReader(o.map, io::pressure::kCalGas);
    // The list has to exist before the controllers, because they are constructed with its lock.
    MFControllerList& list = owner.Create(std::move(env));
    // Only the source controller can get the correction flag. Options of 0x41 contain bit 0x40 and
    // set it; options of 0x01 do not.
    const uint16_t calFlags = (o.factoryOptions & kFactoryFlowCorrection)
                                  ? kSourceGroupFlags | MFController::kFlowCorrection
                                  : kSourceGroupFlags;
    // The diluent controller's valve is the same INPUT_VALVE channel that serves as the default
    // inputValve of the environment above.
    list.AddController(new MFController(
        kDil1Code, TextOr(ids::text::kDil1, "DIL1"), kDiluentGroupFlags, 10.0f,
        io::tables::AsTable(io::tables::FindTable(ids::table::kDil1Table)),
        SignalsOf(o.map, "MFC_DRIVE_1", "MFC_FLOW_1", "INPUT_VALVE", dilPressure), list.Lock()));
    list.AddController(new MFController(
        kCal1Code, TextOr(ids::text::kCal1, "CAL1"), calFlags, 0.1f,
        io::tables::AsTable(io::tables::FindTable(ids::table::kCal1Table)),
        SignalsOf(o.map, "MFC_DRIVE_2", "MFC_FLOW_2", "CYL_VALVE_1", calPressure), list.Lock()));
    list.SetStorage(o.fs);
    // Comes last, since the controllers must be in the list before stored properties can be
    // applied to them. Without a file system the constructor defaults remain.
    if (o.fs) list.Load(*o.fs);
    return list;
}

framework::ModuleSlot<MFControllerList>& ControllersSlot() {
    return gSlot;
}

MFControllerList* Controllers() {
    return gSlot.Get();
}

void BindFlowMessages() {
    frontpanel::messages::AppMessageDisplayManager* mm = frontpanel::messages::MessageManager();
    if (!mm) return;
    using frontpanel::messages::NumberFormatter;
    // Builds a reader from a member function and a group mask. The list is looked up at each
    // reading, so the bindings survive its replacement; without a list the value is NaN.
    const auto value = [](float (MFControllerList::*read)(uint16_t) const, uint16_t mask) {
        return [read, mask] { return Controllers() ? (Controllers()->*read)(mask) : NAN; };
    };
    const auto precision = [](uint16_t mask) {
        // Falls back to three decimals when there is no list to ask.
        return [mask] { return Controllers() ? Controllers()->Precision(mask) : 3; };
    };
    namespace id = frontpanel::messages::msgid;
    mm->BindTest(id::kActDilFlow,
                 NumberFormatter(value(&MFControllerList::MeasuredFlow, group::kDiluent),
                                 precision(group::kDiluent)));
    mm->BindTest(id::kTargDilFlow,
                 NumberFormatter(value(&MFControllerList::SetPoint, group::kDiluent),
                                 precision(group::kDiluent)));
    mm->BindTest(id::kActCalFlow,
                 NumberFormatter(value(&MFControllerList::MeasuredFlow, group::kSource),
                                 precision(group::kSource)));
    mm->BindTest(id::kTargCalFlow,
                 NumberFormatter(value(&MFControllerList::SetPoint, group::kSource),
                                 precision(group::kSource)));
    mm->BindTest(id::kDilPress, NumberFormatter(value(&MFControllerList::Pressure, group::kDil1)));
    mm->BindTest(id::kCalPress, NumberFormatter(value(&MFControllerList::Pressure, group::kCal1)));
}

void ClearControllerWarning(status::Warning which) {
    MFControllerList* list = Controllers();
    if (!list) return;
    // Translates a warning into the matching controller status bit; for example, MfcCal clears
    // kZeroFailed. Other warnings are ignored.
    switch (which) {
    case status::Warning::MfcPress:
        return list->ClearWarningBit(MFController::kPressureBad);
    case status::Warning::MfcFlow:
        return list->ClearWarningBit(MFController::kSetPointRange);
    case status::Warning::MfcComm:
        return list->ClearWarningBit(MFController::kCommFault);
    case status::Warning::MfcCal:
        return list->ClearWarningBit(MFController::kZeroFailed);
    default:
        return;
    }
}

void CheckControllerPressures() {
    if (MFControllerList* list = Controllers()) list->CheckPressures();
}

void ShutdownFlowControllers(framework::ModuleOwner<MFControllerList>& owner) {
    // Afterwards Controllers() returns null, which the handlers and bindings here test for.
    owner.Reset();
}

} // namespace flow
