/*
 * Owns the ozone generator's module and carries requests to its task. Public calls become
 * GeneratorCommand records on the exchange "o3gq"; the task takes them one at a time and hands
 * them to GeneratorControl, which reaches the hardware through TaskGeneratorIO. InitGenerator must
 * install the module before StartGenerator starts the task, and ShutdownOzone stops timer and task
 * before releasing it. The drive table and the calibration points share one lock, while options,
 * lamp state and flags can be asked for without it. Without an installed module, requests are
 * dropped and queries give a neutral answer.
 */
#include "ozone/OzoneModule.h"

#include "control/TempControllers.h"
#include "framework/AMXMesgExchange.h"
#include "framework/AMXTask.h"
#include "framework/AMXTimer.h"
#include "framework/Format.h"
#include "framework/Kernel.h"
#include "framework/KernelStatus.h"
#include "frontpanel/keyboard/KeyboardModule.h"
#include "frontpanel/messages/MessageIds.h"
#include "frontpanel/messages/MessageModule.h"
#include "ids/KeywordTokens.h"
#include "io/map/IOMap.h"
#include "io/tables/CalPoint.h"
#include "ozone/GeneratorControl.h"
#include "ozone/Ozone.h"
#include "ozone/OzoneVariables.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "remote/CommandTable.h"
#include "remote/TokenCodes.h"
#include "remote/VTRProtocol.h"
#include "status/StatusOutputs.h"
#include "status/Warnings.h"
#include "storage/ConfigRecord.h"
#include "storage/RecordName.h"
#include "storage/SerialArchive.h"

#include <atomic>
#include <cmath>
#include <memory>
#include <string>

namespace ozone {

namespace {

constexpr float kNaN = NAN;
constexpr uint16_t kAdjustingFlagId = 51923;

io::map::IOMap* Map() {
    return io::map::Map();
}
// Looks the channel up by name on each call and gives null without an I/O map, so callers test the
// result. An output is then skipped and a reading becomes NaN or a default.
template <typename T> T* Channel(const char* name) {
    return Map() ? Map()->Find<T>(name) : nullptr;
}

void ActivateTest(uint16_t id, bool on) {
    auto* manager = frontpanel::messages::MessageManager();
    if (!manager) return;
    // A message number the manager does not know is ignored, so the display list need not contain
    // every ozone test.
    frontpanel::messages::DisplayMessage* m = manager->FindMessage(id);
    if (!m) return;
    if (on)
        manager->Activate(m);
    else
        manager->Clear(m);
}

void ShowWarning(status::Warning w, bool on) {
    if (on)
        frontpanel::messages::ActivateWarning(w);
    else
        frontpanel::messages::ClearWarning(w);
}

// --- Records -------------------------------------------------------------

bool LoadTable(storage::FileSystem* fs, const char* volume, DriveTable& table) {
    if (!fs) return false;
    storage::ConfigRecord record(*fs, storage::VersionedRecordName(volume, "O3Csh", 4));
    uint8_t image[DriveTable::kRecordBytes];
    int got = 0;
    const int st = record.Load([&](storage::SerialArchive& ar) {
        got = ar.ReadBytes(image, static_cast<int>(sizeof image));
    });
    // All three tests are needed: a load can report success and still deliver fewer bytes than a
    // full table, and a full image can still be refused by FromBytes. InitGenerator and
    // ReloadDriveTable move on to the next volume when this is false.
    return st == 0 && got == static_cast<int>(sizeof image) && table.FromBytes(image, sizeof image);
}

// Takes no lock itself. SaveDriveTable holds the module's lock around it, and
// TaskGeneratorIO::SaveTable passes on whatever protection its caller has.
void StoreTable(storage::FileSystem* fs, const char* volume, const DriveTable& table) {
    if (!fs) return;
    storage::ConfigRecord record(*fs, storage::VersionedRecordName(volume, "O3Csh", 4));
    uint8_t image[DriveTable::kRecordBytes];
    table.ToBytes(image);
    const int st = record.Save(
        [&](storage::SerialArchive& ar) { ar.WriteBytes(image, static_cast<int>(sizeof image)); });
    // The table stays in use in memory; the lost save shows on the debug output.
    if (st != 0)
        platform::DebugOutput("ozone: drive table not saved, storage status " + std::to_string(st));
}

// --- Generator -------------------------------------------------------------

class TaskGeneratorIO : public GeneratorIO {
public:
    explicit TaskGeneratorIO(GeneratorModule& m) : m_(m) {}
    GeneratorSettings Settings() override;
    void SetDriveMv(float mv) override;
    float DriveFullScaleMv() override;
    void SetLampStatus(bool lit) override;
    float ReferenceMv() override;
    void PhotoLamp(bool on) override;
    void SetAdjusting(bool on) override;
    void ReportReferenceLow(bool low) override;
    float LatestPpb() override { return LatestConcentrationPpb(); }
    float ReportedPpb() override { return ReportedConcentrationPpb(); }
    void StartTicks(uint32_t firstMs, uint32_t periodMs) override;
    void StopTicks() override;
    void SaveTable(const DriveTable& table) override;
    void WaitMs(uint32_t ms) override { framework::kernel::Sleep(ms); }
    bool TakeForeignCommand(GeneratorCommand& command) override;

private:
    GeneratorModule& m_;
};

} // namespace

// Declaration order matters here. The control keeps references to io, table and lock, so these
// stand before it and are destroyed after it; timer and task come later still and so are destroyed
// before the queue they use. The references and the timer's raw pointer also mean that the module
// must stay at one address, which its unique_ptr ensures.
struct GeneratorModule {
    storage::FileSystem* fs = nullptr;
    framework::AMXSemaphore lock{"o3gs", framework::AMXSemaphore::kResource};
    framework::AMXMesgExchange queue{"o3gq", 10};
    // Guarded by the lock above, as are the calibration points.
    DriveTable table;
    TaskGeneratorIO io{*this};
    GeneratorControl control{io, table, lock};
    std::unique_ptr<framework::AMXTimer> timer;
    std::unique_ptr<framework::AMXTask> task;
    std::unique_ptr<status::AppStatusFlag> adjusting;
    std::unique_ptr<control::ETempController> lampTemp;
    io::CalPointList points; // "CONFIG/N480 O3Pts-4"
    std::function<bool()> flowActive;
    std::function<bool()> inStandby;
    CalibrationActions calibration; // set by the assembly before the tasks run
    // Set once the task and the lamp's temperature controller run; until then ApplyOptions leaves
    // that controller and the display tests alone.
    std::atomic<bool> started{false};
};

namespace {

// Constant initialization makes the slot usable before any constructor of a static object runs, so
// an early call finds no module instead of an unset pointer.
constinit framework::ModuleSlot<GeneratorModule> gGenerator;

GeneratorModule* Gen() {
    return gGenerator.Get();
}

int32_t FactoryOptions() {
    return IntVar(kVarFactoryOpt, 0);
}

// Each variable's fallback is the default already in the structure, so the defaults are kept in
// one place: without O3_MIN_CONC, minConcPpb stays 25. All values are read anew on each call, so
// an edited setting counts from the next call.
GeneratorSettings TaskGeneratorIO::Settings() {
    GeneratorSettings s;
    s.minConcPpb = FloatVar(kVarO3MinConc, s.minConcPpb);
    s.defDriveMv = FloatVar(kVarO3DefDrive, s.defDriveMv);
    s.cacheResolPpb = FloatVar(kVarCacheResol, s.cacheResolPpb);
    s.driveStabilMv = FloatVar(kVarDriveStabil, s.driveStabilMv);
    s.refDelayS = FloatVar(kVarRefDelay, s.refDelayS);
    s.refFreqS = FloatVar(kVarRefFreq, s.refFreqS);
    s.refFilterSize = IntVar(kVarRefFsize, s.refFilterSize);
    s.refInteg = FloatVar(kVarRefInteg, s.refInteg);
    s.refDeriv = FloatVar(kVarRefDeriv, s.refDeriv);
    s.benchDelayS = FloatVar(kVarBenchDelay, s.benchDelayS);
    s.benchFreqS = FloatVar(kVarBenchFreq, s.benchFreqS);
    s.benchFilterSize = IntVar(kVarBenchFsize, s.benchFilterSize);
    s.benchInteg = FloatVar(kVarBenchInteg, s.benchInteg);
    s.benchDeriv = FloatVar(kVarBenchDeriv, s.benchDeriv);
    return s;
}

void TaskGeneratorIO::SetDriveMv(float mv) {
    if (auto* out = Channel<io::AnaOutChannel>("O3_GEN_DRIVE"))
        out->setValue(mv, 0, io::Force::No, io::Calibrated::Yes);
}

float TaskGeneratorIO::DriveFullScaleMv() {
    auto* out = Channel<io::AnaOutChannel>("O3_GEN_DRIVE");
    // Without the channel 5000 mV is returned, so the control still has a finite full scale to
    // work with.
    return out ? out->HighLimit() : 5000.0f;
}

void TaskGeneratorIO::SetLampStatus(bool lit) {
    if (auto* out = Channel<io::DigOutChannel>("O3GEN_STATUS")) out->SetNormal(lit);
}

float TaskGeneratorIO::ReferenceMv() {
    auto* in = Channel<io::AnaInChannel>("O3_GEN_REF_DET");
    return in ? in->readValue(io::Force::No, io::Calibrated::Yes) : kNaN;
}

void TaskGeneratorIO::PhotoLamp(bool on) {
    if (auto* out = Channel<io::AnaOutChannel>("PHOTO_LAMP_DRIVE"))
        out->setValue(on ? FloatVar(kVarPhotoLampPower, 4500.0f) : 0.0f, 0, io::Force::No,
                      io::Calibrated::Yes);
}

void TaskGeneratorIO::SetAdjusting(bool on) {
    if (m_.adjusting) m_.adjusting->SetCondition(on);
}

void TaskGeneratorIO::ReportReferenceLow(bool low) {
    if (status::AppStatusFlag* f = status::WarningFlag(status::Warning::O3GenRef))
        f->SetCondition(low);
}

void TaskGeneratorIO::StartTicks(uint32_t firstMs, uint32_t periodMs) {
    if (!m_.timer) return;
    // The period is set before the start, replacing the one given at construction, so the first
    // tick comes after firstMs and the later ones at the period asked for.
    m_.timer->SetPeriod(periodMs);
    m_.timer->StartTimer(firstMs);
}

void TaskGeneratorIO::StopTicks() {
    if (m_.timer) m_.timer->StopTimer();
}

void TaskGeneratorIO::SaveTable(const DriveTable& table) {
    StoreTable(m_.fs, "DATA", table);
}

bool TaskGeneratorIO::TakeForeignCommand(GeneratorCommand& command) {
    // Records are taken until one is not a tick. With tick, tick, idle waiting, both ticks are
    // dropped and idle is returned. On false, `command` may hold the last dropped tick, so the
    // caller must go by the result alone.
    while (m_.queue.Poll(&command, sizeof command) == 0)
        if (command.command != command::kTick) return true;
    return false;
}

// ACTIVE_LED: off while no gas flows, blinking while the output settles.
void AdjustingChanged(status::AppStatusFlag& flag) {
    auto* led = Channel<io::DigitalOutputChannel>("ACTIVE_LED");
    // The flag is created before the module is installed, so a change reported that early finds no
    // module and leaves the LED as it is.
    GeneratorModule* g = Gen();
    if (!led || !g) return;
    // Until SetActionQueries has supplied the query, no flow is assumed and the LED gets mode 0.
    // With flow, an active flag gives mode 1 and an inactive one mode 2.
    const bool flowing = g->flowActive ? g->flowActive() : false;
    led->setIndicatorMode(!flowing ? 0 : flag.IsActive() ? 1 : 2);
}

void GeneratorTask(framework::AMXTask& self) {
    // Dereferenced without a test, which holds because InitGenerator installs the module before
    // StartGenerator starts this task, and ShutdownOzone stops the task before the module is
    // released.
    GeneratorModule& g = *Gen();
    g.control.Begin(platform::MonotonicMs());
    while (!self.StopRequested()) {
        GeneratorCommand c;
        // A command put back by an ignition goes first, and the exchange is then not read at all,
        // so the order of requests is kept. A failed receive ends the task once the kernel has
        // stopped; otherwise the loop checks for a stop request and tries again.
        if (!g.control.TakeHeld(c) && g.queue.Receive(&c, sizeof c, 0) != 0) {
            if (!framework::kernel::IsRunning()) return;
            continue;
        }
        // The clock is read after the command has arrived, so the time spent waiting for it is not
        // missing from the timestamp.
        g.control.Handle(c, platform::MonotonicMs());
    }
}

// Copies the values into a record and returns without waiting for the task to act, so a caller
// cannot take the new drive as already set. A command that cannot be sent is lost and reported on
// the debug output; it is not repeated.
void Post(uint16_t cmd, uint16_t mode, float v1, float v2) {
    GeneratorModule* g = Gen();
    if (!g) return;
    const GeneratorCommand c{cmd, mode, v1, v2};
    if (g->queue.Send(&c, sizeof c) != framework::amx::kOk)
        platform::DebugOutput("o3gq full: command " + std::to_string(cmd) + " lost");
}

void CreateLampController(GeneratorModule& g) {
    // The controller reads its temperature through this function; a missing channel gives NaN
    // rather than a number that could pass for a temperature.
    control::TempControllerSetup setup = control::ZoneSetup(control::Zone::O3Lamp, [] {
        auto* in = Channel<io::AnalogInputChannel>("O3_GEN_TEMP");
        return in ? in->engineeringValue(io::Force::No) : kNaN;
    });
    setup.onStart = [] { ActivateTest(frontpanel::messages::msgid::kO3GenTemp, true); };
    setup.onStop = [] {
        ActivateTest(frontpanel::messages::msgid::kO3GenTemp, false);
        // A stopped controller no longer judges the temperature, so a warning still showing is
        // cleared here along with the test.
        ShowWarning(status::Warning::O3GenTemp, false);
    };
    g.lampTemp =
        control::CreatePIDController(setup, control::ZonePIDVariables(control::Zone::O3Lamp));
}

} // namespace

// --- Public interface: generator --------------------------------------------

void Generate(float ozonePpb, float totalFlowLpm, GenMode mode) {
    // The minimum concentration is read when the request is made, so a later change of the setting
    // does not alter a command already queued. With a minimum of 25, a request for 10 PPB is
    // queued as the fixed drive 0, one for 400 PPB as a generate command.
    const GeneratorCommand c =
        GenerateRequest(ozonePpb, totalFlowLpm, mode, FloatVar(kVarO3MinConc, 25.0f));
    Post(c.command, c.mode, c.value1, c.value2);
}

GenMode ConfiguredMode() {
    const int id = EnumVar(kVarO3GenMode, 501);
    // Only 502 and 503 are recognised; every other value, 500 for off included, selects constant
    // mode.
    return id == 502 ? GenMode::Ref : id == 503 ? GenMode::Bench : GenMode::Const;
}

void GenerateInConfiguredMode(float ozonePpb, float totalFlowLpm) {
    Generate(ozonePpb, totalFlowLpm, ConfiguredMode());
}

void FixedDrive(float driveMv) {
    Post(command::kFixedDrive, 0, driveMv, 0.0f);
}

void StandbyDrive() {
    const GeneratorCommand c = StandbyRequest(FloatVar(kVarO3DefDrive, 800.0f));
    Post(c.command, c.mode, c.value1, c.value2);
}

void LampOff() {
    Post(command::kLampOff, 0, 0.0f, 0.0f);
}

void Idle() {
    Post(command::kIdle, 0, 0.0f, 0.0f);
}

float OzoneFlowLpm() {
    auto* valve = Channel<io::DigOutChannel>("O3_GEN_VALVE");
    // This is the configured flow, not a measured one: 0.105 LPM with the valve on and no variable
    // stored, 0 with the valve off or its channel missing.
    return valve && valve->CurrentState() ? FloatVar(kVarO3GenFlow, 0.105f) : 0.0f;
}

void ValveOn() {
    if (auto* valve = Channel<io::DigOutChannel>("O3_GEN_VALVE")) valve->SetNormal(true);
}

void ValveOff() {
    if (auto* valve = Channel<io::DigOutChannel>("O3_GEN_VALVE")) valve->SetNormal(false);
}

bool GeneratorFitted() {
    // The mask has two bits and either one is enough. Options 0x02 mean a generator alone, while
    // 0x20 also matches the reference detector's mask, so a fitted detector implies a fitted
    // generator.
    return (FactoryOptions() & fitted::kGenerator) != 0;
}

bool ReferenceDetectorFitted() {
    return (FactoryOptions() & fitted::kReferenceDetector) != 0;
}

bool PhotometerFitted() {
    return (FactoryOptions() & fitted::kPhotometer) != 0;
}

bool LampLit() {
    GeneratorModule* g = Gen();
    return g && g->control.Lit();
}

bool Adjusting() {
    GeneratorModule* g = Gen();
    return g && g->adjusting && g->adjusting->IsActive();
}

// --- Boot ---------------------------------------------------------------------

framework::ModuleSlot<GeneratorModule>& GeneratorSlot() {
    return gGenerator;
}

// Builds the complete module before installing it, so no other caller sees it half made. Nothing
// runs yet: the task is only created here and is started by StartGenerator.
void InitGenerator(OzoneOwners& owners, storage::FileSystem* fs) {
    auto g = std::make_unique<GeneratorModule>();
    g->fs = fs;
    if (fs)
        g->points.Load(*fs); // the defaults when the record cannot be read
    else
        g->points.SetDefaults();
    // DATA is tried first because the running generator saves there; CONFIG is the fallback, and
    // the built-in defaults serve when neither gives a valid table.
    if (!LoadTable(fs, "DATA", g->table) && !LoadTable(fs, "CONFIG", g->table))
        g->table.SetDefaults();
    // Kept because g is empty after the move into the owner; the object itself stays where it is,
    // so the pointer remains good for the timer and for the lamp controller below.
    GeneratorModule* raw = g.get();
    // The callback only queues a tick, so the feedback runs on the generator's task in turn with
    // the other commands and never on the timer's own context.
    g->timer = std::make_unique<framework::AMXTimer>(
        "o3tm",
        [raw](framework::AMXTimer&, void*) {
            const GeneratorCommand tick{command::kTick, 0, 0.0f, 0.0f};
            static_cast<void>(raw->queue.Send(&tick, sizeof tick)); // the next tick follows
        },
        true, 1000, nullptr);
    g->adjusting = std::make_unique<status::AppStatusFlag>(kAdjustingFlagId, false, 1,
                                                           &AdjustingChanged, "O3ADJUST");
    g->task = std::make_unique<framework::AMXTask>(
        [](framework::AMXTask& self, const framework::TaskMessage& m) {
            if (m.IsStart()) GeneratorTask(self);
        },
        "OzoneGenerator", 95, 1100);
    owners.generator.Install(std::move(g));
    CreateLampController(*raw);
}

void StartGenerator() {
    GeneratorModule* g = Gen();
    if (!g) return;
    if (auto* manager = frontpanel::messages::MessageManager()) {
        using frontpanel::messages::NumberFormatter;
        // The formatters look their channel up each time they are asked for a value, so no channel
        // pointer is kept between calls.
        manager->BindTest(frontpanel::messages::msgid::kO3GenRef, NumberFormatter([] {
                              auto* in = Channel<io::AnaInChannel>("O3_GEN_REF_DET");
                              return in ? in->readValue(io::Force::No, io::Calibrated::Yes) : kNaN;
                          }));
        manager->BindTest(frontpanel::messages::msgid::kO3GenFlow, NumberFormatter(&OzoneFlowLpm));
        manager->BindTest(frontpanel::messages::msgid::kO3GenDrive, NumberFormatter([] {
                              auto* out = Channel<io::AnaOutChannel>("O3_GEN_DRIVE");
                              return out ? out->ValueOfBank(out->selectedBank()) : kNaN;
                          }));
        manager->BindTest(frontpanel::messages::msgid::kO3GenTemp, NumberFormatter([] {
                              auto* in = Channel<io::AnalogInputChannel>("O3_GEN_TEMP");
                              return in ? in->engineeringValue(io::Force::No) : kNaN;
                          }));
    }
    // "CAL" of "O3 GEN CALIBRATION" (its other items: OzoneMenus).
    frontpanel::keyboard::AttachAction(frontpanel::keyboard::menuid::kItemO3GenCalCal,
                                       [](frontpanel::keyboard::EActionMenuItem&) {
                                           GeneratorCalibrationRun(PanelCalibrationUi());
                                       });
    g->task->Start();
    if (g->lampTemp) g->lampTemp->Run(false);
    // Must precede ApplyOptions, which otherwise would neither switch the lamp's temperature
    // controller nor activate the generator's display tests.
    g->started = true;
    ApplyOptions();
}

void SetCalibrationActions(CalibrationActions actions) {
    if (GeneratorModule* g = Gen()) g->calibration = std::move(actions);
}

CalibrationActions CalibrationActionsInForce() {
    GeneratorModule* g = Gen();
    return g ? g->calibration : CalibrationActions{};
}

void SetActionQueries(std::function<bool()> flowActive, std::function<bool()> inStandby) {
    if (GeneratorModule* g = Gen()) {
        g->flowActive = std::move(flowActive);
        g->inStandby = std::move(inStandby);
    }
}

// `fn` runs with the lock held, which keeps the generator's task waiting if it needs the table, so
// it should be brief and must not wait for the operator. Without a module it is not called, and
// the caller's results keep their initial values.
void WithDriveTable(const std::function<void(DriveTable&)>& fn) {
    GeneratorModule* g = Gen();
    if (!g) return;
    framework::SemaphoreLock lock(g->lock);
    fn(g->table);
}

void WithCalibrationPoints(const std::function<void(io::CalPointList& points)>& fn) {
    GeneratorModule* g = Gen();
    if (!g) return;
    framework::SemaphoreLock lock(g->lock);
    fn(g->points);
}

bool StoreCalibrationPoints() {
    GeneratorModule* g = Gen();
    // False also when there is no file system; the points then remain in memory only.
    if (!g || !g->fs) return false;
    framework::SemaphoreLock lock(g->lock);
    return g->points.Store(*g->fs);
}

void SaveDriveTable(bool config) {
    GeneratorModule* g = Gen();
    if (!g) return;
    framework::SemaphoreLock lock(g->lock);
    // DATA is written in either case, since it is the copy that loading prefers; a table saved to
    // CONFIG alone would be hidden by an older one in DATA.
    StoreTable(g->fs, "DATA", g->table);
    if (config) StoreTable(g->fs, "CONFIG", g->table);
}

bool ReloadDriveTable() {
    GeneratorModule* g = Gen();
    if (!g) return false;
    framework::SemaphoreLock lock(g->lock);
    // The second volume is read only when the first gives no valid table. Unlike InitGenerator,
    // this does not fall back to the defaults but reports false.
    return LoadTable(g->fs, "DATA", g->table) || LoadTable(g->fs, "CONFIG", g->table);
}

namespace detail {
void ApplyPhotometerOptions(int32_t options);
void ShutdownPhotometer(framework::ModuleOwner<PhotometerModule>& owner);
bool InStandby() {
    GeneratorModule* g = Gen();
    // Reports false when there is no module or no query has been set, so callers then treat the
    // instrument as not in standby.
    return g && g->inStandby && g->inStandby();
}
} // namespace detail

// Brings everything that depends on FACTORY_OPT into line in both directions, on and off, so it
// can be run again after the options change. StartGenerator runs it once at the end of the start.
void ApplyOptions() {
    GeneratorModule* g = Gen();
    const int32_t options = FactoryOptions();
    const bool fittedGen = (options & fitted::kGenerator) != 0;
    const bool reference = (options & fitted::kReferenceDetector) != 0;
    const bool photometer = (options & fitted::kPhotometer) != 0;
    if (g) {
        // The command carries nothing: the task reads the fitting at its next
        // command, under the same settings.
        g->control.SetFitted(fittedGen, reference, photometer);
        if (auto* in = Channel<io::AnalogInputChannel>("O3_GEN_TEMP"))
            in->setBackgroundSampling(fittedGen);
        if (auto* in = Channel<io::AnalogInputChannel>("O3_GEN_REF_DET"))
            in->setBackgroundSampling(reference);
        if (status::AppStatusFlag* f = status::WarningFlag(status::Warning::O3GenRef))
            f->SetEnabled(reference);
        if (g->adjusting) g->adjusting->SetEnabled(fittedGen);
        if (g->lampTemp && g->started) {
            if (fittedGen)
                g->lampTemp->SwitchOn();
            else
                g->lampTemp->SwitchOff();
        }
        if (g->started) {
            ActivateTest(frontpanel::messages::msgid::kTargO3, fittedGen);
            ActivateTest(frontpanel::messages::msgid::kActO3, fittedGen);
            ActivateTest(frontpanel::messages::msgid::kO3GenDrive, fittedGen);
            ActivateTest(frontpanel::messages::msgid::kO3GenFlow, fittedGen);
            // The reference reading needs both conditions, while the other generator tests follow
            // the generator alone.
            ActivateTest(frontpanel::messages::msgid::kO3GenRef, fittedGen && reference);
        }
    }
    // Outside the test for the generator's module, so the photometer gets its options even when no
    // generator module exists.
    detail::ApplyPhotometerOptions(options);
}

void ShutdownOzone(OzoneOwners& owners) {
    detail::ShutdownPhotometer(owners.photometer);
    if (GeneratorModule* g = owners.generator.Get()) {
        // The timer stops first so that no new ticks are queued while the task is being stopped.
        // The temperature controller goes next, with the module still installed, and only then is
        // the module itself released.
        if (g->timer) g->timer->StopTimer();
        if (g->task) g->task->Stop(1000);
        g->lampTemp.reset();
    }
    owners.generator.Reset();
}

} // namespace ozone
