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
namespace {

struct Module {
    std::mutex mutex; // the pointers and the applied options
    std::unique_ptr<GasSourceList> list;
    std::unique_ptr<ETempController> oven;
    FileSystem* fs = nullptr;
    iomap::IOMap* map = nullptr;
    bool applied = false;
    int32_t options = 0;
    bool regulatorOn = false;
};

Module& M() {
    static Module* const m = new Module;
    return *m;
}

AnalogInputChannel* Input(const char* name) {
    iomap::IOMap* map = M().map;
    return map ? map->Find<AnalogInputChannel>(name) : nullptr;
}

float PermTemperature() {
    AnalogInputChannel* input = Input("PERM_TEMP_1");
    return input ? input->engineeringValue(Force::No) : NAN;
}

AppPressureSensor* Sensor(uint16_t id) {
    iomap::IOMap* map = M().map;
    return map ? map->PressureSensors().Find(id) : nullptr;
}

float SensorPressure(uint16_t id) {
    std::lock_guard<std::mutex> lock(M().mutex);
    AppPressureSensor* s = Sensor(id);
    return s ? s->Read(false) : NAN;
}

float CarrierFlow() {
    std::lock_guard<std::mutex> lock(M().mutex);
    PermGasSource* tube = M().list ? M().list->PermTube() : nullptr;
    return tube ? tube->CarrierFlow() : NAN;
}

// The oven's zone as its input reads now (held while sampled).
float OvenTemperature() {
    std::lock_guard<std::mutex> lock(M().mutex);
    return PermTemperature();
}

// Background sampling keeps an input's held value fresh; a forced read
// refreshes it at once, so that no reader sees what it held before.
void Sample(const char* name, bool on) {
    AnalogInputChannel* input = Input(name);
    if (!input) return;
    input->setBackgroundSampling(on);
    if (on) input->readValue(Force::Yes, Calibrated::Yes);
}

// Offers (or withdraws) a test value of the message rotation.
void Offer(uint16_t messageId, bool on) {
    messages::AppMessageDisplayManager* m = messages::MessageManager();
    if (!m) return;
    messages::DisplayMessage* message = m->FindMessage(messageId);
    if (!message) return;
    on ? m->Activate(message) : m->Clear(message);
}

void CreateOven() {
    control::TempControllerSetup setup =
        control::ZoneSetup(control::Zone::PermOven1, &PermTemperature);
    setup.onStart = [] { Offer(messages::msgid::kPermTemp1, true); };
    setup.onStop = [] {
        Offer(messages::msgid::kPermTemp1, false);
        messages::ClearWarning(status::Warning::PermTemp1);
    };
    M().oven = control::CreateOnOffController(setup);
}

void ApplyOven(bool fitted, bool changed) {
    Sample("PERM_TEMP_1", fitted);
    Offer(messages::msgid::kPermFlow, fitted);
    if (!changed) return;
    std::lock_guard<std::mutex> lock(M().mutex);
    if (!M().oven) return;
    fitted ? M().oven->SwitchOn() : M().oven->SwitchOff();
}

void ApplyRegulator(bool on) {
    {
        std::lock_guard<std::mutex> lock(M().mutex);
        M().regulatorOn = on;
        if (AppPressureSensor* s = Sensor(pressure::kO3Perm)) s->SetEnabled(on);
    }
    Sample("O3_PERM_PRESS", on);
    if (AppStatusFlag* flag = status::WarningFlag(status::Warning::RegPress)) flag->SetEnabled(on);
    Offer(messages::msgid::kRegPress, on);
}

} // namespace

void InitGasSources(const SourceOptions& options) {
    ShutdownGasSources();
    iomap::IOMap* map = options.map;
    auto list = std::make_unique<GasSourceList>([map](const char* name) -> DigOutChannel* {
        return map ? map->Find<DigOutChannel>(name) : nullptr;
    });
    if (options.fs) list->Load(*options.fs);
    std::lock_guard<std::mutex> lock(M().mutex);
    M().list = std::move(list);
    M().fs = options.fs;
    M().map = map;
    M().applied = false;
    M().regulatorOn = false;
    CreateOven();
}

void StartGasSources() {
    std::lock_guard<std::mutex> lock(M().mutex);
    if (M().oven) M().oven->Run(false);
}

void ApplyFactoryOptions(int32_t factoryOptions) {
    bool ovenChanged = false;
    {
        std::lock_guard<std::mutex> lock(M().mutex);
        const bool wasFitted = M().applied && (M().options & kPermTubeOption);
        const bool fitted = factoryOptions & kPermTubeOption;
        ovenChanged = !M().applied ? fitted : wasFitted != fitted;
        M().applied = true;
        M().options = factoryOptions;
    }
    ApplyOven((factoryOptions & kPermTubeOption) != 0, ovenChanged);
    ApplyRegulator((factoryOptions & kRegulatorOptions) != 0);
    ApplyUnitOptions(factoryOptions);
}

void AttachMessages() {
    messages::AppMessageDisplayManager* m = messages::MessageManager();
    if (!m) return;
    using messages::NumberFormatter;
    namespace id = messages::msgid;
    m->BindTest(id::kRegPress, NumberFormatter([] { return SensorPressure(pressure::kO3Perm); }));
    m->BindTest(id::kPermTemp1, NumberFormatter(&OvenTemperature));
    m->BindTest(id::kPermFlow, NumberFormatter(&CarrierFlow));
    // CAL PRES and DIL PRES are the flow controller groups' pressures.
}

void ShutdownGasSources() {
    std::unique_ptr<ETempController> oven;
    std::unique_ptr<GasSourceList> list;
    {
        std::lock_guard<std::mutex> lock(M().mutex);
        oven = std::move(M().oven);
        list = std::move(M().list);
        M().fs = nullptr;
        M().map = nullptr;
        M().applied = false;
        M().regulatorOn = false;
    }
    oven.reset(); // stops its task, heater off
}

GasSourceList* Sources() {
    std::lock_guard<std::mutex> lock(M().mutex);
    return M().list.get();
}

ETempController* PermOvenController() {
    std::lock_guard<std::mutex> lock(M().mutex);
    return M().oven.get();
}

bool RegulatorPressure(float& psig) {
    std::lock_guard<std::mutex> lock(M().mutex);
    if (!M().regulatorOn) return false;
    AppPressureSensor* s = Sensor(pressure::kO3Perm);
    if (!s) return false;
    psig = s->Read(false);
    return !std::isnan(psig);
}

int StoreSources() {
    GasSourceList* list = nullptr;
    FileSystem* fs = nullptr;
    {
        std::lock_guard<std::mutex> lock(M().mutex);
        list = M().list.get();
        fs = M().fs;
    }
    if (!list || !fs) return storage::kNoDevice;
    return list->Store(*fs);
}

} // namespace gas
