// The diagnostic tests that run other modules' procedures (FCAL, MFC, PCAL,
// TCHN, PCOMP, STEPSUPP, O3GEN) and the test channel, wired to the modules.
#include "host/Assembly.h"
#include "host/ModuleOwners.h"

#include "diagnostics/Diagnostics.h"
#include "diagnostics/ModuleTests.h"
#include "diagnostics/TestChannel.h"
#include "flow/FlowEditors.h"
#include "framework/Boot.h"
#include "framework/EditContext.h"
#include "framework/Format.h"
#include "framework/FrontPanel.h"
#include "framework/Kernel.h"
#include "frontpanel/edit/Editors.h"
#include "frontpanel/keyboard/KeyboardModule.h"
#include "frontpanel/messages/DisplayMessage.h"
#include "frontpanel/messages/MessageIds.h"
#include "frontpanel/messages/MessageModule.h"
#include "gas/GasSources.h"
#include "io/channels/AppAnalogChannels.h"
#include "io/channels/DigitalChannels.h"
#include "io/map/IOMap.h"
#include "io/pressure/PressureCalibration.h"
#include "ozone/Ozone.h"
#include "ozone/OzoneMenus.h"
#include "ozone/OzoneModule.h"
#include "settings/Settings.h"
#include "settings/VariableIds.h"
#include "settings/VariableTypes.h"
#include "storage/StorageModule.h"

#include <cmath>
#include <memory>

namespace host {

namespace {

namespace varid = settings::varid;

// Looks the channel up by name on each call, giving null while there is no I/O map; callers
// therefore test the pointer before use.
template <typename T> T* Channel(const char* name) {
    io::map::IOMap* map = io::map::Map();
    return map ? map->Find<T>(name) : nullptr;
}

// NAN marks a reading that has no channel behind it, and it carries through arithmetic such as the
// slope correction in photoFlowLpm.
float Engineering(const char* input, bool force = false) {
    auto* in = Channel<io::AnalogInputChannel>(input);
    return in ? in->engineeringValue(io::Force{force}) : NAN;
}

// The fallback covers both a missing variable list and an id that is not found as a float, so
// callers get a usable number instead of NAN.
float FloatSetting(uint16_t id, float fallback) {
    settings::SetupVariableList* vars = settings::Variables();
    auto* v = vars ? vars->Find<settings::FloatVariable>(id) : nullptr;
    return v ? v->Value() : fallback;
}

bool SetFloatSetting(uint16_t id, float value) {
    settings::SetupVariableList* vars = settings::Variables();
    auto* v = vars ? vars->Find<settings::FloatVariable>(id) : nullptr;
    return v && v->SetFloat(value);
}

bool EditNumber(float& value, float low, float high, const framework::EString& label,
                const framework::EString& unit, int decimals) {
    frontpanel::keyboard::KeyboardDriver* kb = frontpanel::keyboard::Driver();
    // Without a keyboard driver the result is false and the editor is not reached, so value keeps
    // what it had.
    return kb && frontpanel::edit::editNumber(*kb, value, low, high, label, unit, decimals);
}

// A host's run of the generator calibration: the abort of the test (D
// EXIT) ends the run like the EXIT key.
void RemoteGeneratorCalibration() {
    ozone::CalibrationUi ui = ozone::PanelCalibrationUi();
    ui.remote = true;
    // Replaces the panel's key wait and reduces its result to three cases: a key index from 0 to
    // kKeyCount - 1, -2 when the wait has ended, and -1 for anything else.
    ui.waitKey = [](int ms) {
        framework::panel::Services* p = framework::panel::Get();
        // With no panel services the wait is a plain sleep, whose false result is reported as -2
        // like kEnded.
        if (!p) return framework::kernel::Sleep(static_cast<uint32_t>(ms)) ? -1 : -2;
        const int key = p->WaitKey(ms);
        return key == framework::panel::kEnded
                   ? -2
                   : (key >= 0 && key < framework::panel::kKeyCount ? key : -1);
    };
    ozone::GeneratorCalibrationRun(ui);
}

// Builds the table through which the diagnostic tests reach other modules. The entries capture
// nothing and look their module up when called, so the table can be filled before those modules
// exist and holds no pointer that a shutdown could leave dangling.
diagnostics::ModuleTestServices ModuleTestServices() {
    diagnostics::ModuleTestServices s;
    s.notice = [](uint16_t textId) {
        if (frontpanel::keyboard::KeyboardDriver* kb = frontpanel::keyboard::Driver())
            frontpanel::edit::showPromptText(*kb, textId,
                                             frontpanel::edit::prompt::kClearKeys |
                                                 frontpanel::edit::prompt::kPause2s);
    };
    s.pumpStart = [] { return ozone::PumpStart(); };
    s.sleep = [](int ms) { framework::kernel::Sleep(static_cast<uint32_t>(ms)); };
    // Read before the slope is applied: with a reading of 0.80 and a slope of 1.05 this gives
    // 0.80, while photoFlowLpm below gives 0.84.
    s.photoFlowUncorrected = [] { return Engineering("PHOTO_FLOW", true); };
    s.photoFlowSlope = [] { return FloatSetting(varid::kPhotoFlowSlope, 1.0f); };
    s.setPhotoFlowSlope = [](float slope) {
        return SetFloatSetting(varid::kPhotoFlowSlope, slope);
    };
    s.editNumber = &EditNumber;
    s.pumpOff = [] {
        if (auto* pump = Channel<io::DigOutChannel>("O3_PUMP_ON")) pump->SetNormal(false);
    };
    s.mfcConfiguration = [](uint32_t options) { flow::RunMfcConfiguration(options); };
    s.pressureCalibration = [](const io::pressure::CalibrationSteps& steps) {
        if (io::map::IOMap* map = io::map::Map())
            io::pressure::CalibratePressures(map->PressureSensors(),
                                             Channel<io::DigOutChannel>("CYL_VALVE_1"), steps,
                                             storage::FileSystemInstance());
    };
    s.errorBeep = [] {
        if (framework::panel::Services* p = framework::panel::Get()) p->Beep();
    };
    s.editTestChannel = [](const framework::EString& label) {
        settings::SetupVariableList* vars = settings::Variables();
        if (settings::SetupVariable* v = vars ? vars->FindVariable(varid::kTestChanId) : nullptr) {
            framework::EditContext context(label);
            v->Edit(&context, 0);
        }
    };
    s.pressureCompensation = [] { ozone::PressureCompCalibration(ozone::PanelCalibrationUi()); };
    s.stepSuppression = [] { ozone::RunStepSuppressionMenu(); };
    // Opens the calibration menu at the panel; generatorCalibration below runs the procedure
    // directly, with the remote flag set and no menu.
    s.generatorMenu = [] {
        if (frontpanel::keyboard::EMenu* menu =
                frontpanel::keyboard::FindMenu(frontpanel::keyboard::menuid::kMenuO3GenCal))
            menu->Run(0, 0);
    };
    s.generatorCalibration = &RemoteGeneratorCalibration;
    return s;
}

// --- The test channel ----------------------------------------------------

constinit framework::ModuleSlot<diagnostics::TestChannel> gTestChannel;

diagnostics::TestChannel* TheTestChannel() {
    return gTestChannel.Get();
}

io::AnalogOutputChannel* TestOutput() {
    return Channel<io::AnalogOutputChannel>("TEST_OUTPUT");
}

uint16_t TestChoice() {
    settings::SetupVariableList* vars = settings::Variables();
    auto* v = vars ? vars->Find<settings::EnumVariable>(varid::kTestChanId) : nullptr;
    return v ? v->SelectedId() : diagnostics::testchoice::kNone;
}

// Gives the test channel its sources and its sink: choice says what to show, the readings supply
// it, and output and testMessage carry the result. As in ModuleTestServices, the entries find
// their module when called. Where an entry finds no module or channel to read it returns NAN,
// while concRangePpb falls back to 500.
diagnostics::TestChannelIO TestChannelIO() {
    diagnostics::TestChannelIO io;
    io.choice = &TestChoice;
    io.photoMeasureMv = [] {
        ozone::Photometer* p = ozone::PhotometerInstance();
        return p ? p->LatestMeasureMv() : NAN;
    };
    io.photoReferenceMv = [] {
        ozone::Photometer* p = ozone::PhotometerInstance();
        return p ? p->LatestReferenceMv() : NAN;
    };
    io.generatorReferenceMv = [] {
        auto* in = Channel<io::AnaInChannel>("O3_GEN_REF_DET");
        return in ? in->readValue(io::Force::No, io::Calibrated::Yes) : NAN;
    };
    io.regulatorPsig = [] {
        float psig = NAN;
        return gas::RegulatorPressure(psig) ? psig : NAN;
    };
    io.samplePressureInHg = [] {
        io::map::IOMap* map = io::map::Map();
        io::AppPressureSensor* s =
            map ? map->PressureSensors().Find(io::pressure::kSample) : nullptr;
        // A sensor that is present but not enabled is treated as absent.
        return s && s->Enabled() ? s->Read(false) : NAN;
    };
    io.photoFlowLpm = [] {
        return Engineering("PHOTO_FLOW") * FloatSetting(varid::kPhotoFlowSlope, 1.0f);
    };
    io.cellTempC = [] { return Engineering("PHOTO_SAMP_TEMP"); };
    io.photoLampTempC = [] { return Engineering("PHOTO_LAMP_TEMP"); };
    io.o3LampTempC = [] { return Engineering("O3_GEN_TEMP"); };
    io.boxTempC = [] { return Engineering("BOX_TEMP"); };
    io.ozonePpb = [] { return ozone::ReportedConcentrationPpb(); };
    // The 500 must stay the same as in ApplyConcentrationRange, or the channel and the output's
    // span would assume different ranges when the setting is missing.
    io.concRangePpb = [] { return FloatSetting(varid::kO3ConcRange, 500.0f); };
    io.output = [](float fraction) {
        // The channel hands over a fraction of full scale: 0.5 with a FullScale of 5000 sets 2500.
        if (io::AnalogOutputChannel* out = TestOutput())
            out->setValue(fraction * out->FullScale(), 0, io::Force::No, io::Calibrated::Yes);
    };
    io.testMessage = [](bool active) {
        auto* manager = frontpanel::messages::MessageManager();
        frontpanel::messages::DisplayMessage* m =
            manager ? manager->FindMessage(frontpanel::messages::msgid::kTestChan) : nullptr;
        if (!m) return;
        active ? manager->Activate(m) : manager->Clear(m);
    };
    return io;
}

// "TESTCHAN": the output's present value and its unit; the bare value in
// the remote form.
void TestChannelText(framework::EString& out, const frontpanel::messages::DisplayMessage& m,
                     uint32_t flags) {
    io::AnalogOutputChannel* o = TestOutput();
    // Reads from the bank selected at this moment. Without an output the value is NAN and, in the
    // display form, the unit is empty.
    const float v = o ? o->ValueOfBank(o->selectedBank()) : NAN;
    // The display form takes its pattern from the message, which has to consume a float and then
    // an EString in that order; 0x4000 skips that pattern, and 12.34 becomes "12.3".
    if (flags & 0x4000)
        framework::Format(out, "%0.1f", v);
    else
        framework::Format(out, m.FormatText(flags).c_str(), v,
                          o ? o->Units() : framework::EString());
}

// The output's concentration range follows O3_CONC_RANGE (PPB of ozone).
void ApplyConcentrationRange() {
    if (io::AnalogOutputChannel* out = TestOutput())
        out->SetSpan({FloatSetting(varid::kO3ConcRange, 500.0f), 200, 101});
}

// Runs in the start phase, after the create hook has filled the slot. The message text, span and
// handlers are put in place before Start, so that the channel already has them when it begins to
// run.
void StartTestChannel() {
    if (auto* manager = frontpanel::messages::MessageManager())
        manager->BindTest(frontpanel::messages::msgid::kTestChan, &TestChannelText);
    ApplyConcentrationRange();
    if (settings::SetupVariableList* vars = settings::Variables()) {
        vars->AttachHandler(varid::kO3ConcRange, &ApplyConcentrationRange);
        vars->AttachHandler(varid::kTestChanId, [] {
            // Goes through the slot instead of capturing the object, so a change after the channel
            // is gone does nothing.
            if (diagnostics::TestChannel* t = TheTestChannel()) t->ChoiceChanged();
        });
    }
    if (diagnostics::TestChannel* t = TheTestChannel()) t->Start();
}

// The handlers are detached before the object is destroyed, since they would otherwise stay
// registered in a variable list that may outlive the channel.
void StopTestChannel(framework::ModuleOwner<diagnostics::TestChannel>& owner) {
    if (settings::SetupVariableList* vars = settings::Variables()) {
        vars->AttachHandler(varid::kO3ConcRange, nullptr);
        vars->AttachHandler(varid::kTestChanId, nullptr);
    }
    owner.Reset();
}

} // namespace

// ModuleOwners binds its testChannel owner to this slot, the same one TheTestChannel reads, so
// creating or resetting the owner is what the hooks above see.
framework::ModuleSlot<diagnostics::TestChannel>& TestChannelSlot() {
    return gTestChannel;
}

// The module tests get their functions once the list exists (and FCAL its
// state from the options at step 31); the test channel is made at its boot
// step and runs from the start phase until the kernel stops.
void Assembly::WireModuleTests() {
    plan_.Add({.name = "module tests", .step = framework::BootStep::Diagnostics, .create = [] {
                   if (diagnostics::DiagnosticTestList* tests = diagnostics::Tests())
                       diagnostics::WireModuleTests(*tests, ModuleTestServices());
               }});
    // The create and shutdown hooks capture this to reach owners_, which is declared before plan_
    // and so is destroyed after it.
    plan_.Add({.name = "test channel",
               .step = framework::BootStep::TestChannel,
               .create = [this] { owners_->testChannel.Create(TestChannelIO()); },
               .start = &StartTestChannel,
               .beforeStop =
                   [] {
                       // Stop leaves the object in its slot; the later shutdown hook is what
                       // destroys it.
                       if (diagnostics::TestChannel* t = TheTestChannel()) t->Stop();
                   },
               .shutdown = [this] { StopTestChannel(owners_->testChannel); }});
}

} // namespace host
