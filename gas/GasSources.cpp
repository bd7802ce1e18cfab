/*
 * Owns the source list and the permeation oven's controller for the running instrument, and
 * switches the oven, the regulator sensor and their panel messages to match the factory options.
 * InitGasSources builds and loads everything before installing it in the slot; StartGasSources,
 * ApplyFactoryOptions and the accessors come after it, since they find the module through that
 * slot. With the slot empty, readings come back as NaN and the accessors return null.
 */
#include "gas/GasSources.h"

#include "control/TempControllers.h"
#include "frontpanel/messages/DisplayMessage.h"
#include "frontpanel/messages/MessageIds.h"
#include "frontpanel/messages/MessageModule.h"
#include "gas/Gases.h"
#include "io/map/IOMap.h"
#include "status/Warnings.h"
#include "storage/StorageStatus.h"

#include <cmath>
#include <memory>
#include <mutex>

namespace gas {

// The list, fs and map pointers are set before the module is installed and stay unchanged until it
// is destroyed, which is why some readers use them without the mutex.
struct GasSourcesModule {
    std::mutex mutex; // the controller and the applied options
    std::unique_ptr<GasSourceList> list;
    std::unique_ptr<control::ETempController> oven; // goes first: it stops its task, heater off
    storage::FileSystem* fs = nullptr;
    io::map::IOMap* map = nullptr;
    // False until the first ApplyFactoryOptions, when there are no earlier options to compare
    // with.
    bool applied = false;
    int32_t options = 0;
    bool regulatorOn = false;
};

namespace {

constinit framework::ModuleSlot<GasSourcesModule> gSlot;

GasSourcesModule* M() {
    return gSlot.Get();
}

// Takes no lock: OvenTemperature reaches it with the module mutex already held, and locking a
// std::mutex twice in one thread is not allowed.
io::AnalogInputChannel* Input(const char* name) {
    GasSourcesModule* m = M();
    io::map::IOMap* map = m ? m->map : nullptr;
    return map ? map->Find<io::AnalogInputChannel>(name) : nullptr;
}

float PermTemperature() {
    io::AnalogInputChannel* input = Input("PERM_TEMP_1");
    return input ? input->engineeringValue(io::Force::No) : NAN;
}

// The callers hold the module mutex while they look up the sensor and use it.
io::AppPressureSensor* Sensor(GasSourcesModule& m, uint16_t id) {
    return m.map ? m.map->PressureSensors().Find(id) : nullptr;
}

float SensorPressure(uint16_t id) {
    GasSourcesModule* m = M();
    if (!m) return NAN;
    std::lock_guard<std::mutex> lock(m->mutex);
    io::AppPressureSensor* s = Sensor(*m, id);
    return s ? s->Read(false) : NAN;
}

float CarrierFlow() {
    GasSourcesModule* m = M();
    if (!m) return NAN;
    // The module mutex comes first and the list's GASL is taken inside it by CarrierFlow(). Code
    // that needs both must keep this order, or two tasks can deadlock.
    std::lock_guard<std::mutex> lock(m->mutex);
    PermGasSource* tube = m->list ? m->list->PermTube() : nullptr;
    return tube ? tube->CarrierFlow() : NAN;
}

// The oven's zone as its input reads now (held while sampled).
float OvenTemperature() {
    GasSourcesModule* m = M();
    if (!m) return NAN;
    std::lock_guard<std::mutex> lock(m->mutex);
    return PermTemperature();
}

// Background sampling keeps an input's held value fresh; a forced read
// refreshes it at once, so that no reader sees what it held before.
void Sample(const char* name, bool on) {
    io::AnalogInputChannel* input = Input(name);
    if (!input) return;
    input->setBackgroundSampling(on);
    if (on) input->readValue(io::Force::Yes, io::Calibrated::Yes);
}

// Offers (or withdraws) a test value of the message rotation.
void Offer(uint16_t messageId, bool on) {
    frontpanel::messages::AppMessageDisplayManager* m = frontpanel::messages::MessageManager();
    if (!m) return;
    frontpanel::messages::DisplayMessage* message = m->FindMessage(messageId);
    if (!message) return;
    on ? m->Activate(message) : m->Clear(message);
}

// Gets the module as a parameter because the slot is not filled yet when InitGasSources calls it.
// The callbacks capture nothing and look up the message manager each time they run.
void CreateOven(GasSourcesModule& m) {
    control::TempControllerSetup setup =
        control::ZoneSetup(control::Zone::PermOven1, &PermTemperature);
    setup.onStart = [] { Offer(frontpanel::messages::msgid::kPermTemp1, true); };
    setup.onStop = [] {
        Offer(frontpanel::messages::msgid::kPermTemp1, false);
        // Without this a temperature warning raised while the oven ran would stay up after it is
        // off.
        frontpanel::messages::ClearWarning(status::Warning::PermTemp1);
    };
    m.oven = control::CreateOnOffController(setup);
}

void ApplyOven(bool fitted, bool changed) {
    // Runs before SwitchOn so that the controller starts from a fresh temperature instead of an
    // old held value.
    Sample("PERM_TEMP_1", fitted);
    Offer(frontpanel::messages::msgid::kPermFlow, fitted);
    GasSourcesModule* m = M();
    // Sampling and the flow message are refreshed on each call, but the oven is switched only on a
    // real change.
    if (!changed || !m) return;
    std::lock_guard<std::mutex> lock(m->mutex);
    if (!m->oven) return;
    fitted ? m->oven->SwitchOn() : m->oven->SwitchOff();
}

void ApplyRegulator(bool on) {
    if (GasSourcesModule* m = M()) {
        std::lock_guard<std::mutex> lock(m->mutex);
        // RegulatorPressure checks this flag and reports no pressure while it is false.
        m->regulatorOn = on;
        if (io::AppPressureSensor* s = Sensor(*m, io::pressure::kO3Perm)) s->SetEnabled(on);
    }
    Sample("O3_PERM_PRESS", on);
    if (status::AppStatusFlag* flag = status::WarningFlag(status::Warning::RegPress))
        flag->SetEnabled(on);
    Offer(frontpanel::messages::msgid::kRegPress, on);
}

} // namespace

framework::ModuleSlot<GasSourcesModule>& GasSourcesSlot() {
    return gSlot;
}

void InitGasSources(framework::ModuleOwner<GasSourcesModule>& owner, const SourceOptions& options) {
    // The old oven has to stop before a second controller is created for the same zone.
    ShutdownGasSources(owner);
    io::map::IOMap* map = options.map;
    auto m = std::make_unique<GasSourcesModule>();
    m->list = std::make_unique<GasSourceList>([map](const char* name) -> io::DigOutChannel* {
        return map ? map->Find<io::DigOutChannel>(name) : nullptr;
    });
    // Loaded before Install, so no other task sees a half-read list. The record name includes the
    // gas list's IDs, so that list must already be set up or a different record is looked for. A
    // failed load is not fatal: the sources keep the definitions they have.
    if (options.fs) m->list->Load(*options.fs);
    m->fs = options.fs;
    m->map = map;
    CreateOven(*m);
    owner.Install(std::move(m));
}

// Has to follow InitGasSources: the oven reads its temperature through the slot, which gives NaN
// until Install has filled it.
void StartGasSources() {
    GasSourcesModule* m = M();
    if (!m) return;
    std::lock_guard<std::mutex> lock(m->mutex);
    if (m->oven) m->oven->Run(false);
}

void ApplyFactoryOptions(int32_t factoryOptions) {
    bool ovenChanged = false;
    if (GasSourcesModule* m = M()) {
        std::lock_guard<std::mutex> lock(m->mutex);
        const bool wasFitted = m->applied && (m->options & kPermTubeOption);
        const bool fitted = factoryOptions & kPermTubeOption;
        // The first call counts as a change only if the tube is fitted. After that, fitted to
        // fitted gives false and fitted to not fitted gives true.
        ovenChanged = !m->applied ? fitted : wasFitted != fitted;
        m->applied = true;
        m->options = factoryOptions;
    }
    // Called after the mutex is released, because ApplyOven and ApplyRegulator lock it themselves.
    ApplyOven((factoryOptions & kPermTubeOption) != 0, ovenChanged);
    ApplyRegulator((factoryOptions & kRegulatorOptions) != 0);
    ApplyUnitOptions(factoryOptions);
}

void AttachMessages() {
    frontpanel::messages::AppMessageDisplayManager* m = frontpanel::messages::MessageManager();
    if (!m) return;
    using frontpanel::messages::NumberFormatter;
    namespace id = frontpanel::messages::msgid;
    // The formatters look the module up at each reading, so the bindings hold no pointer to it and
    // still work after another InitGasSources.
    m->BindTest(id::kRegPress,
                NumberFormatter([] { return SensorPressure(io::pressure::kO3Perm); }));
    m->BindTest(id::kPermTemp1, NumberFormatter(&OvenTemperature));
    m->BindTest(id::kPermFlow, NumberFormatter(&CarrierFlow));
    // CAL PRES and DIL PRES are the flow controller groups' pressures.
}

void ShutdownGasSources(framework::ModuleOwner<GasSourcesModule>& owner) {
    owner.Reset(); // the slot emptied, then the oven and the list go
}

// The pointer is borrowed: it ends with ShutdownGasSources or the next InitGasSources, so fetch it
// again instead of keeping it.
GasSourceList* Sources() {
    GasSourcesModule* m = M();
    return m ? m->list.get() : nullptr;
}

control::ETempController* PermOvenController() {
    GasSourcesModule* m = M();
    return m ? m->oven.get() : nullptr;
}

bool RegulatorPressure(float& psig) {
    GasSourcesModule* m = M();
    if (!m) return false;
    std::lock_guard<std::mutex> lock(m->mutex);
    if (!m->regulatorOn) return false;
    io::AppPressureSensor* s = Sensor(*m, io::pressure::kO3Perm);
    if (!s) return false;
    // Written even when the reading is NaN, so psig may be used only when the result is true.
    psig = s->Read(false);
    return !std::isnan(psig);
}

int StoreSources() {
    GasSourcesModule* m = M();
    GasSourceList* list = m ? m->list.get() : nullptr;
    storage::FileSystem* fs = m ? m->fs : nullptr;
    // Without a list or a file system there is nowhere to write, which is reported as kNoDevice.
    // The module mutex is not held during the store; Store() does its own locking.
    if (!list || !fs) return storage::kNoDevice;
    return list->Store(*fs);
}

} // namespace gas
