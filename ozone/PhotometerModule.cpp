// The photometer's module: its task, flags, lamp controller, D PHOTOSTAT
// and the public photometer calls.
#include "control/TempControllers.h"
#include "framework/AMXTask.h"
#include "framework/Kernel.h"
#include "framework/TextOutput.h"
#include "frontpanel/keyboard/KeyboardModule.h"
#include "frontpanel/messages/MessageIds.h"
#include "frontpanel/messages/MessageModule.h"
#include "ids/KeywordTokens.h"
#include "io/map/IOMap.h"
#include "io/pressure/PressureSensorList.h"
#include "ozone/Ozone.h"
#include "ozone/OzoneModule.h"
#include "ozone/OzoneVariables.h"
#include "platform/Clock.h"
#include "remote/CommandTable.h"
#include "remote/TokenCodes.h"
#include "remote/VTRProtocol.h"
#include "settings/Settings.h"
#include "status/StatusOutputs.h"
#include "status/Warnings.h"
#include "storage/ConfigRecord.h"
#include "storage/RecordName.h"
#include "storage/SerialArchive.h"

#include <atomic>
#include <cmath>
#include <memory>

namespace ozone {

namespace detail {
bool InStandby();
}

namespace {

constexpr float kNaN = NAN;
constexpr int kPhotostatKeyword = ids::kw::kPhotoStat;
constexpr int kResetKeyword = ids::kw::kReset;
// The lamp temperature test is absent because the lamp controller's onStart and onStop switch it,
// while SetTestMessages switches these together.
constexpr uint16_t kPhotoTests[] = {
    frontpanel::messages::msgid::kPhotoMeas,  frontpanel::messages::msgid::kPhotoRef,
    frontpanel::messages::msgid::kPhotoFlow,  frontpanel::messages::msgid::kPhotoSPress,
    frontpanel::messages::msgid::kPhotoSTemp, frontpanel::messages::msgid::kPhotoSlope,
    frontpanel::messages::msgid::kPhotoOffset};

// Looks the channel up by name on every call and yields null while there is no I/O map, so each
// caller tests the pointer: inputs then read as NaN and outputs are left alone.
template <typename T> T* Channel(const char* name) {
    return io::map::Map() ? io::map::Map()->Find<T>(name) : nullptr;
}

// Does nothing when there is no message manager or the id is not found, so callers need no checks
// of their own.
void ActivateTest(uint16_t id, bool on) {
    auto* manager = frontpanel::messages::MessageManager();
    frontpanel::messages::DisplayMessage* m = manager ? manager->FindMessage(id) : nullptr;
    if (!m) return;
    if (on)
        manager->Activate(m);
    else
        manager->Clear(m);
}

io::AppPressureSensor* SampleSensor() {
    return io::map::Map() ? io::map::Map()->PressureSensors().Find(io::pressure::kSample) : nullptr;
}

// In-Hg absolute; NaN without the sensor or while it is disabled.
float SamplePressure() {
    io::AppPressureSensor* s = SampleSensor();
    return s && s->Enabled() ? s->Read(false) : kNaN;
}

// The photometer is one bit of the factory options word. The fallback of 0 has the bit clear, so
// without a stored value the photometer counts as not fitted.
bool Fitted() {
    return (IntVar(kVarFactoryOpt, 0) & fitted::kPhotometer) != 0;
}

// The slope scales the channel's value: 0.80 from the channel with a slope of 1.05 gives 0.84. NaN
// marks a missing channel, so it cannot be mistaken for zero flow.
float PhotoFlowLpm() {
    auto* in = Channel<io::AnalogInputChannel>("PHOTO_FLOW");
    return in ? in->engineeringValue(io::Force::No) * FloatVar(kVarPhotoFlowSlope, 1.0f) : kNaN;
}

// Nothing is cached here: each call reads the variables again, so an edited setting is seen at the
// next call. Passing the struct's own initial value as the fallback keeps that default in one
// place; only the calibration terms and the two switches give theirs as literals.
PhotometerSettings ReadSettings() {
    PhotometerSettings s;
    s.dwellS = FloatVar(kVarO3Dwell, s.dwellS);
    s.samples = IntVar(kVarO3Sample, s.samples);
    s.concentration.darkOffsetMv = FloatVar(kVarDarkOffset, 0.0f);
    s.concentration.pathLengthCm = FloatVar(kVarPathLength, 41.96f);
    s.concentration.pdeltaGain = FloatVar(kVarPdeltaGain, 0.0f);
    s.span = SpanCorrection{FloatVar(kVarO3Slope, 1.0f), FloatVar(kVarO3SlopeConst, 1.0f),
                            FloatVar(kVarO3Offset, 0.0f)};
    s.filterShort = IntVar(kVarFiltAsize, s.filterShort);
    s.filterSize = IntVar(kVarFiltSize, s.filterSize);
    s.filterDeltaPpb = FloatVar(kVarFiltDelta, s.filterDeltaPpb);
    s.filterPct = FloatVar(kVarFiltPct, s.filterPct);
    s.filterDelayS = FloatVar(kVarFiltDelay, s.filterDelayS);
    s.filterAdapt = BoolVar(kVarFiltAdapt, false);
    s.lampPowerCycle = BoolVar(kVarLampPwrEnable, false);
    s.lampPowerPeriodH = FloatVar(kVarLampPwrPeriod, s.lampPowerPeriodH);
    s.lampOffDelayS = FloatVar(kVarLampOffDelay, s.lampOffDelayS);
    s.detectorValidDelayS = FloatVar(kVarDetValidDelay, s.detectorValidDelayS);
    s.refSdevLimitMv = FloatVar(kVarRefSdevLimit, s.refSdevLimitMv);
    return s;
}

// Connects the Photometer to the instrument's channels, flags and settings, so the measuring code
// needs no channel names. WaitMs, Holding and Measuring are only declared here and defined after
// PhotometerModule, because their bodies need its members and the type is still incomplete at this
// point.
class TaskPhotometerIO : public PhotometerIO {
public:
    explicit TaskPhotometerIO(PhotometerModule& m) : m_(m) {}
    PhotometerSettings Settings() override { return ReadSettings(); }
    // The qualification is needed: a plain Fitted() would find this member first and call itself
    // without end.
    bool Fitted() override { return ozone::Fitted(); }
    uint64_t NowMs() override { return platform::MonotonicMs(); }
    bool WaitMs(uint32_t ms) override;
    void SetMeasureValve(bool on) override {
        if (auto* valve = Channel<io::DigOutChannel>("PHOTO_REF_VALVE")) valve->SetNormal(on);
    }
    float Detector(bool reference) override {
        auto* in = Channel<io::AnaInChannel>(reference ? "SP_REF_DET" : "SP_MEAS_DET");
        return in ? in->readValue(io::Force::Yes, io::Calibrated::Yes) : kNaN;
    }
    float SamplePressureInHg() override { return SamplePressure(); }
    // Takes Kelvin from the same channel that the sample temperature test shows through
    // engineeringValue, so the two numbers need not be in the same unit.
    float CellTempK() override {
        auto* in = Channel<io::AnalogInputChannel>("PHOTO_SAMP_TEMP");
        return in ? in->EngineeringKelvin(io::Force::No) : kNaN;
    }
    bool Holding() override;
    bool Measuring() override;
    bool DiagnosticActive() override {
        status::StatusFlag* f = status::DiagnosticFlag();
        return f && f->IsActive();
    }
    void ReportReferenceBad(bool bad) override {
        if (status::AppStatusFlag* f = status::WarningFlag(status::Warning::PhotoRef))
            f->SetCondition(bad);
    }
    void ReportLampUnstable(bool unstable) override {
        if (status::AppStatusFlag* f = status::WarningFlag(status::Warning::LampStabil))
            f->SetCondition(unstable);
    }
    // The lamp is switched by its drive level, with 0 for off. The configured power is read at
    // each switch-on, so an edited value reaches the lamp at the next call with true.
    void PhotoLamp(bool on) override {
        if (auto* out = Channel<io::AnaOutChannel>("PHOTO_LAMP_DRIVE"))
            out->setValue(on ? FloatVar(kVarPhotoLampPower, 4500.0f) : 0.0f, 0, io::Force::No,
                          io::Calibrated::Yes);
    }
    // Qualified for the same reason as Fitted: the member would otherwise hide the function in
    // detail and recurse.
    bool InStandby() override { return detail::InStandby(); }
    void SetTestMessages(bool active) override {
        for (uint16_t id : kPhotoTests)
            ActivateTest(id, active);
    }

private:
    PhotometerModule& m_;
};

} // namespace

// Member order matters. io must precede photometer, which is constructed from it, and task comes
// after both, so that destruction in reverse order removes the task before the photometer it runs.
// While io is constructed it only stores the reference to this still unfinished object and must
// not use it.
struct PhotometerModule {
    storage::FileSystem* fs = nullptr;
    TaskPhotometerIO io{*this};
    Photometer photometer{io};
    // Read back by the task through TaskPhotometerIO::Holding and handed out by
    // PhotometerHoldFlag. It is separate from the photometer's own Holding(), which IsHolding
    // reports.
    status::AppStatusFlag hold{0, true, 1, nullptr, "PHOTOHOLD"};
    // The condition comes from SetPhotometerMeasuring and the enable from the fitted option in
    // ApplyPhotometerOptions.
    status::AppStatusFlag measuring{0, false, 1, nullptr, "PHOTOMEASURING"};
    std::unique_ptr<control::ETempController> lampTemp;
    std::unique_ptr<framework::AMXTask> task;
    std::unique_ptr<storage::ConfigRecord> stepRecord;
    // Until StartPhotometer sets this, ApplyPhotometerOptions leaves the lamp zone alone, because
    // the controller has not been run yet.
    std::atomic<bool> started{false};
};

namespace {

// constinit guarantees initialisation at compile time, so no static initialiser elsewhere can meet
// the slot before it is constructed.
constinit framework::ModuleSlot<PhotometerModule> gPhotometer;

// Null while no module is installed; each caller tests for that, which lets the public calls be
// made before InitPhotometer or after ShutdownPhotometer.
PhotometerModule* Pho() {
    return gPhotometer.Get();
}

// Returns false when a stop is requested or the sleep is cut short. The stop request is tested
// before the sleep, to avoid a pointless wait, and again after it, to catch one that came
// meanwhile. With ms at 0 it does not sleep and merely polls for a stop.
bool TaskPhotometerIO::WaitMs(uint32_t ms) {
    framework::AMXTask* self = m_.task.get();
    if (self && self->StopRequested()) return false;
    if (ms > 0 && !framework::kernel::Sleep(ms)) return false;
    return !(self && self->StopRequested());
}

bool TaskPhotometerIO::Holding() {
    return m_.hold.IsActive();
}

bool TaskPhotometerIO::Measuring() {
    return m_.measuring.IsActive();
}

// "CONFIG/N480 STEP-4", made on first use and kept with the module.
storage::ConfigRecord* StepRecord(PhotometerModule& p) {
    // Without a file system there is no record: loading then keeps the default settings and
    // SaveStepConfig returns false.
    if (!p.fs) return nullptr;
    if (!p.stepRecord)
        p.stepRecord = std::make_unique<storage::ConfigRecord>(
            *p.fs, storage::VersionedRecordName("CONFIG", "STEP", 4));
    return p.stepRecord.get();
}

// Takes no lock, so it may only run before the module is installed and its task started, as
// InitPhotometer does.
void LoadStepConfig(PhotometerModule& p) {
    storage::ConfigRecord* record = StepRecord(p);
    if (!record) return;
    uint8_t image[StepConfig::kRecordBytes];
    int got = 0;
    const int st = record->Load([&](storage::SerialArchive& ar) {
        got = ar.ReadBytes(image, static_cast<int>(sizeof image));
    });
    StepConfig c;
    // All three conditions must hold: a good load status, the full 15 bytes, and values that
    // FromBytes accepts. Otherwise the photometer keeps the defaults it was constructed with.
    if (st == 0 && got == static_cast<int>(sizeof image) && c.FromBytes(image, sizeof image))
        p.photometer.Steps().SetConfig(c);
}

// D PHOTOSTAT [RESET]
void PhotostatCommand(remote::VTRProtocol& protocol) {
    PhotometerModule* p = Pho();
    const int next = protocol.Tokens().Next();
    // After the keyword only the end of the line or RESET is accepted. Anything else, or a missing
    // module, ends the command without a reply.
    if (!p || (next != remote::tok::kEndOfLine && next != kResetKeyword)) return;
    const bool reset = next == kResetKeyword;
    // RESET must be the last word, so a line with trailing text neither prints nor clears the
    // statistics.
    if (reset && protocol.Tokens().Next() != remote::tok::kEndOfLine) return;
    framework::EString text;
    // Gathers the printed statistics in memory, since they are written as one stream of text but
    // have to leave as separate D replies.
    class Collect : public framework::TextOutput {
    public:
        explicit Collect(framework::EString& s) : s_(s) {}
        int Write(const char* data, int length) override {
            s_ += framework::EString(data, length);
            return length;
        }

    private:
        framework::EString& s_;
    } out(text);
    p->photometer.PrintStatistics(out, reset);
    int start = 0;
    // Sends one reply per CR LF, without the line end itself. For "AB\r\nCD\r\n" the first match
    // is at 2, giving Mid(0, 2) and start 4; the next is at 6, giving Mid(4, 2). Text after the
    // last CR LF is not sent, so each line must be terminated. The bound i + 1 keeps the
    // look-ahead inside the text.
    for (int i = 0; i + 1 < text.Length(); ++i) {
        if (text.c_str()[i] == '\r' && text.c_str()[i + 1] == '\n') {
            protocol.Reply('D', text.Mid(start, i - start));
            start = i + 2;
        }
    }
}

// The zone's temperature comes from the lambda, which gives NaN when the channel is missing.
void CreateLampController(PhotometerModule& p) {
    control::TempControllerSetup setup = control::ZoneSetup(control::Zone::PhotoLamp, [] {
        auto* in = Channel<io::AnalogInputChannel>("PHOTO_LAMP_TEMP");
        return in ? in->engineeringValue(io::Force::No) : kNaN;
    });
    setup.onStart = [] { ActivateTest(frontpanel::messages::msgid::kPhotoLTemp, true); };
    // Clearing the warning together with the test keeps a lamp temperature warning from outlasting
    // the control that raised it.
    setup.onStop = [] {
        ActivateTest(frontpanel::messages::msgid::kPhotoLTemp, false);
        frontpanel::messages::ClearWarning(status::Warning::PhotoLampTemp);
    };
    p.lampTemp =
        control::CreatePIDController(setup, control::ZonePIDVariables(control::Zone::PhotoLamp));
}

} // namespace

namespace detail {

// Brings everything that depends on the fitted bit into line with the given options: flags,
// warnings, background sampling, the sample pressure sensor and the lamp zone. It takes the
// options as an argument and does not read the variable, so the caller decides which value counts.
void ApplyPhotometerOptions(int32_t options) {
    PhotometerModule* p = Pho();
    if (!p) return;
    const bool on = (options & fitted::kPhotometer) != 0;
    p->measuring.SetEnabled(on);
    if (status::AppStatusFlag* f = status::WarningFlag(status::Warning::PhotoRef))
        f->SetEnabled(on);
    if (status::AppStatusFlag* f = status::WarningFlag(status::Warning::LampStabil))
        f->SetEnabled(on);
    for (const char* name :
         {"PHOTO_DET", "PHOTO_SAMP_PRES", "PHOTO_FLOW", "PHOTO_SAMP_TEMP", "PHOTO_LAMP_TEMP"})
        if (auto* in = Channel<io::AnalogInputChannel>(name)) in->setBackgroundSampling(on);
    if (io::AppPressureSensor* s = SampleSensor()) s->SetEnabled(on);
    // Needs both a controller and a finished start; before that, StartPhotometer makes the first
    // switch itself by calling this function last.
    if (p->lampTemp && p->started) {
        if (on)
            p->lampTemp->SwitchOn();
        else
            p->lampTemp->SwitchOff();
    }
}

// The order matters. The command goes first, so no new D PHOTOSTAT can reach a module being taken
// down. The task is stopped next, while everything it uses still exists, then the lamp controller
// is released, and the module itself goes last.
void ShutdownPhotometer(framework::ModuleOwner<PhotometerModule>& owner) {
    remote::Commands().UnregisterSubcommand(remote::tok::kD, kPhotostatKeyword);
    if (PhotometerModule* p = owner.Get()) {
        if (p->task) p->task->Stop(1000);
        p->lampTemp.reset();
    }
    owner.Reset();
}

} // namespace detail

framework::ModuleSlot<PhotometerModule>& PhotometerSlot() {
    return gPhotometer;
}

void InitPhotometer(OzoneOwners& owners, storage::FileSystem* fs) {
    auto p = std::make_unique<PhotometerModule>();
    p->fs = fs;
    LoadStepConfig(*p);
    // Taken before the move below. The module stays at the same heap address when its ownership
    // passes to the slot, so the task's lambda and CreateLampController can go on using this
    // pointer.
    PhotometerModule* raw = p.get();
    p->task = std::make_unique<framework::AMXTask>(
        [raw](framework::AMXTask&, const framework::TaskMessage& m) {
            // The whole measuring loop runs inside the start message; other messages are ignored.
            if (m.IsStart()) raw->photometer.Run();
        },
        "O3SigProcessing", 101, 1000);
    owners.photometer.Install(std::move(p));
    CreateLampController(*raw);
    // A change to one of the filter variables rebuilds the filter setup at once. The handler
    // captures nothing and looks the module up when called, so a change made while no module is
    // installed has no effect.
    for (uint16_t id :
         {kVarFiltSize, kVarFiltAsize, kVarFiltDelta, kVarFiltPct, kVarFiltDelay, kVarFiltAdapt})
        if (settings::SetupVariableList* vars = settings::Variables())
            vars->AttachHandler(id, [] {
                if (PhotometerModule* q = Pho()) q->photometer.ConfigureFilter();
            });
    remote::Commands().RegisterSubcommand(remote::tok::kD, kPhotostatKeyword, &PhotostatCommand);
}

// Second stage, after InitPhotometer has installed the module with its task; without a module it
// does nothing. The test messages are bound before the task starts, so their values have a source
// once the task activates them.
void StartPhotometer() {
    PhotometerModule* p = Pho();
    if (!p) return;
    if (auto* manager = frontpanel::messages::MessageManager()) {
        using frontpanel::messages::NumberFormatter;
        Photometer* ph = &p->photometer;
        manager->BindTest(frontpanel::messages::msgid::kPhotoMeas,
                          NumberFormatter([ph] { return ph->LatestMeasureMv(); }));
        manager->BindTest(frontpanel::messages::msgid::kPhotoRef,
                          NumberFormatter([ph] { return ph->LatestReferenceMv(); }));
        manager->BindTest(frontpanel::messages::msgid::kPhotoFlow, NumberFormatter(&PhotoFlowLpm));
        manager->BindTest(frontpanel::messages::msgid::kPhotoLTemp, NumberFormatter([] {
                              auto* in = Channel<io::AnalogInputChannel>("PHOTO_LAMP_TEMP");
                              return in ? in->engineeringValue(io::Force::No) : kNaN;
                          }));
        manager->BindTest(frontpanel::messages::msgid::kPhotoSPress,
                          NumberFormatter(&SamplePressure));
        manager->BindTest(frontpanel::messages::msgid::kPhotoSTemp, NumberFormatter([] {
                              auto* in = Channel<io::AnalogInputChannel>("PHOTO_SAMP_TEMP");
                              return in ? in->engineeringValue(io::Force::No) : kNaN;
                          }));
        manager->BindTest(frontpanel::messages::msgid::kPhotoSlope,
                          NumberFormatter([] { return FloatVar(kVarO3Slope, 1.0f); }));
        manager->BindTest(frontpanel::messages::msgid::kPhotoOffset,
                          NumberFormatter([] { return FloatVar(kVarO3Offset, 0.0f); }));
    }
    // "DARK" of "O3 PHOTOMETER CONFIG" (BCAL, EDIT and CAL: OzoneMenus).
    frontpanel::keyboard::AttachAction(
        frontpanel::keyboard::menuid::kItemO3PhotometerDark,
        [](frontpanel::keyboard::EActionMenuItem&) { DarkCalibration(PanelCalibrationUi()); });
    p->task->Start();
    if (p->lampTemp) p->lampTemp->Run(false);
    // Must be set before the next call, which would otherwise skip the lamp and leave its zone
    // unswitched until the options change.
    p->started = true;
    detail::ApplyPhotometerOptions(IntVar(kVarFactoryOpt, 0));
}

Photometer* PhotometerInstance() {
    PhotometerModule* p = Pho();
    return p ? &p->photometer : nullptr;
}

// Stores the settings in force, not a caller's copy, so a change must be applied before this is
// called. False means no module, no file system or a failed save.
bool SaveStepConfig() {
    PhotometerModule* p = Pho();
    storage::ConfigRecord* record = p ? StepRecord(*p) : nullptr;
    if (!record) return false;
    uint8_t image[StepConfig::kRecordBytes];
    {
        // The lock covers only the copy into the image. The write to storage follows after its
        // release, so the photometer is not held up by it.
        framework::SemaphoreLock lock(p->photometer.Lock());
        p->photometer.Steps().Config().ToBytes(image);
    }
    return record->Save([&](storage::SerialArchive& ar) {
        ar.WriteBytes(image, static_cast<int>(sizeof image));
    }) == 0;
}

// NaN stands for no photometer here and in LatestConcentrationPpb, so callers must test with
// isnan, as NaN compares unequal even to itself.
float ReportedConcentrationPpb() {
    Photometer* p = PhotometerInstance();
    return p ? p->ReportedPpb() : kNaN;
}

float LatestConcentrationPpb() {
    Photometer* p = PhotometerInstance();
    return p ? p->LatestPpb() : kNaN;
}

bool IsHolding() {
    Photometer* p = PhotometerInstance();
    return p && p->Holding();
}

// Sets the condition alone; whether the flag is enabled stays with ApplyPhotometerOptions.
void SetPhotometerMeasuring(bool measuring) {
    if (PhotometerModule* p = Pho()) p->measuring.SetCondition(measuring);
}

// Points into the module, so it must not be kept beyond ShutdownPhotometer.
status::StatusFlag* PhotometerMeasuringFlag() {
    PhotometerModule* p = Pho();
    return p ? &p->measuring : nullptr;
}

namespace detail {
status::StatusFlag* PhotometerHoldFlag() {
    PhotometerModule* p = Pho();
    return p ? &p->hold : nullptr;
}
} // namespace detail

} // namespace ozone
