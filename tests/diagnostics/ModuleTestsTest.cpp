// The diagnostic tests that run other modules' procedures: the photometer
// flow calibration's verdicts, what each test passes on (the access code's
// flags to MFC, the prompt of TCHN, the pressure prompt of PCAL, the
// generator's menu or run for O3GEN), and FCAL offered only with the
// photometer.
#include "diagnostics/ModuleTests.h"
#include "diagnostics/Diagnostics.h"

#include "framework/ObjectFramework.h"
#include "framework/TextLookup.h"
#include "io/pressure/PressureCalibration.h"
#include "io/pressure/PressureSensorList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using diagnostics::DiagnosticServices;
using diagnostics::DiagnosticTestList;
using diagnostics::ModuleTestServices;

bool Texts(void*, uint16_t id, uint32_t, framework::EString& out) {
    static const std::map<uint16_t, const char*> table = {
        {58958, "WAITING FOR FLOW"},
        {8107, "ACTUAL PHOTO FLOW"},
        {972, "LPM"},
        {35202, "INVALID FLOW MEASUREMENT"},
        {32430, "%S PRESS"},
        {1307, "TEST CHANNEL"},
        {17204, "DILUENT"},
        {29841, "PSIG"},
    };
    auto it = table.find(id);
    if (it == table.end()) return false;
    out = framework::EString(it->second);
    return true;
}

// The object framework is started before the texts are installed and shut down after they are
// removed, so TearDown mirrors SetUp.
class ModuleTests : public ::testing::Test {
protected:
    void SetUp() override {
        framework::InitObjectFramework(97);
        framework::InstallTextLookup(&Texts, nullptr);
    }
    void TearDown() override {
        framework::InstallTextLookup(nullptr, nullptr);
        framework::ShutdownObjectFramework();
    }
};

// A photometer whose flow sensor reads `raw` (then `rawAfter` once the
// operator has entered the actual flow), with a slope setting.
struct FlowBench {
    // With these defaults the corrected flow is 0.4 * 2.0 = 0.8 LPM, while the operator enters
    // 1.0.
    float raw = 0.4f, rawAfter = 0.4f, slope = 2.0f, entered = 1.0f;
    // `asked` is set by the entry prompt and also switches the sensor from `raw` to `rawAfter`, so
    // a reading can be lost between the two.
    bool accept = true, slopeAccepted = true, asked = false;
    std::vector<std::string> calls;

    // The callbacks point back into this bench, which must stay alive while the services are in
    // use.
    ModuleTestServices GetServices() {
        ModuleTestServices s;
        // Records the message text rather than its id, so the expected lists read as what the
        // operator sees.
        s.notice = [this](uint16_t id) {
            framework::EString t;
            Texts(nullptr, id, 0, t);
            calls.push_back("notice " + t.Str());
        };
        s.pumpStart = [this] {
            calls.push_back("pump start");
            return true;
        };
        s.sleep = [this](int ms) { calls.push_back("sleep " + std::to_string(ms)); };
        s.photoFlowUncorrected = [this] { return asked ? rawAfter : raw; };
        s.photoFlowSlope = [this] { return slope; };
        // A refused slope is still recorded as a call, but the stored one stays as it was and the
        // result is false, like a setting that rejects a value outside its limits.
        s.setPhotoFlowSlope = [this](float v) {
            // std::to_string writes six decimals, so the first five characters of 2.500000 leave
            // 2.500.
            calls.push_back("slope " + std::to_string(v).substr(0, 5));
            if (slopeAccepted) slope = v;
            return slopeAccepted;
        };
        s.editNumber = [this](float& v, float lo, float hi, const framework::EString& label,
                              const framework::EString& unit, int decimals) {
            asked = true;
            calls.push_back("edit " + label.Str() + " " + std::to_string(v).substr(0, 4) + " " +
                            unit.Str());
            EXPECT_FLOAT_EQ(lo, 0.1f);
            EXPECT_FLOAT_EQ(hi, 99.999f);
            EXPECT_EQ(decimals, 3);
            // The value is overwritten even when the entry is cancelled, so the calibration has to
            // go by the returned flag and not by a changed number.
            v = entered;
            return accept;
        };
        s.pumpOff = [this] { calls.push_back("pump off"); };
        return s;
    }
};

TEST_F(ModuleTests, PhotoFlowCalibrationSetsTheSlopeFromTheActualFlow) {
    FlowBench bench;
    diagnostics::PhotoFlowCalibration(bench.GetServices());
    // The order matters: the pump runs for five seconds before the flow is read, and the prompt
    // offers the corrected flow, 0.4 * 2.0 = 0.80. The pump goes off last, after the slope is
    // stored.
    EXPECT_EQ(bench.calls, (std::vector<std::string>{
                               "notice WAITING FOR FLOW", "pump start", "sleep 5000",
                               "edit ACTUAL PHOTO FLOW 0.80 LPM", "slope 2.500", "pump off"}));
    EXPECT_FLOAT_EQ(bench.slope, 2.5f); // 1.0 entered / 0.4 uncorrected
}

TEST_F(ModuleTests, PhotoFlowCalibrationRefusesWhatItCannotMeasure) {
    // In the first two rows the calibration gives up before it asks the operator; a zero flow
    // could not serve as divisor for the new slope. The other three get as far as the prompt, and
    // of these only the cancelled one ends without a notice.
    const struct {
        const char* name;
        float raw, rawAfter;
        bool accept, slopeAccepted;
        bool asked, invalid;
    } cases[] = {
        {"no reading", NAN, NAN, true, true, false, true},
        {"no flow", 0.0f, 0.0f, true, true, false, true},
        {"reading lost after the entry", 0.4f, NAN, true, true, true, true},
        {"slope out of its range", 0.4f, 0.4f, true, false, true, true},
        {"operator cancelled", 0.4f, 0.4f, false, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FlowBench bench;
        bench.raw = c.raw;
        bench.rawAfter = c.rawAfter;
        bench.accept = c.accept;
        bench.slopeAccepted = c.slopeAccepted;
        diagnostics::PhotoFlowCalibration(bench.GetServices());
        EXPECT_EQ(bench.asked, c.asked);
        // Looks for the notice anywhere in the calls, since the number of steps before it differs
        // from row to row.
        const bool invalid = std::find(bench.calls.begin(), bench.calls.end(),
                                       "notice INVALID FLOW MEASUREMENT") != bench.calls.end();
        EXPECT_EQ(invalid, c.invalid);
        // Every way out must switch the pump off, and as the last step.
        EXPECT_EQ(bench.calls.back(), "pump off");
        // Left out where the bench refuses the new slope: there its own setter keeps the old
        // value, so the comparison would prove nothing about the calibration.
        if (c.slopeAccepted) {
            EXPECT_FLOAT_EQ(bench.slope, 2.0f); // unchanged
        }
    }
}

// What each wired test hands its module, run as the panel's browse runs it
// (the access code's browse flags with EDIT) or as a host's start.
TEST_F(ModuleTests, EachTestPassesOnWhatItsModuleNeeds) {
    // The callbacks share one list, so the comparison at the end checks the order of the calls as
    // well as what each was given.
    std::vector<std::string> calls;
    ModuleTestServices s;
    s.mfcConfiguration = [&](uint32_t options) {
        calls.push_back("mfc " + std::to_string(options));
    };
    s.editTestChannel = [&](const framework::EString& label) {
        calls.push_back("edit " + label.Str());
    };
    s.pressureCompensation = [&] { calls.push_back("pcomp"); };
    s.stepSuppression = [&] { calls.push_back("steps"); };
    s.generatorMenu = [&] { calls.push_back("o3 menu"); };
    s.generatorCalibration = [&] { calls.push_back("o3 run"); };
    DiagnosticTestList list{DiagnosticServices{}};
    diagnostics::WireModuleTests(list, s);
    // Looks a test up by name and runs it with the given flags; a wrong name would make Find's
    // result unusable here.
    auto run = [&](const char* name, uint32_t flags) {
        list.runTest(*list.Find(framework::EString(name)), {}, flags);
    };
    // The EDIT bit 0x0008 is not handed on, so the module gets 0.
    run("MFC", 0x0008); // a user code: no automatic-calibration settings
    // Of 0x0088 only 0x0080 reaches the module, as 128.
    run("MFC", 0x0088); // the factory code's
    run("TCHN", 0x0008);
    run("PCOMP", 0x0088);
    run("STEPSUPP", 0x0088);
    run("O3GEN", 0x0008); // from the front panel: the menu
    // The same test as the line before: the remote flag alone turns the menu into a calibration
    // run.
    run("O3GEN", diagnostics::kRemoteRun);
    EXPECT_EQ(calls, (std::vector<std::string>{"mfc 0", "mfc 128", "edit TEST CHANNEL", "pcomp",
                                               "steps", "o3 menu", "o3 run"}));
}

TEST_F(ModuleTests, PressureCalibrationAsksForEachSensorsPressureInItsRange) {
    // The sensor list must outlive the reference taken from it on the next line.
    io::pressure::PressureSensorList sensors([](const char*) { return nullptr; }, false);
    io::AppPressureSensor& diluent = *sensors.Find(io::pressure::kDiluent);
    std::vector<std::string> asked;
    int beeps = 0;
    ModuleTestServices s;
    // Packs everything the prompt was given into one string: label, unit, limits, decimals and
    // starting value. Limits and start are cut to whole numbers.
    s.editNumber = [&](float& v, float lo, float hi, const framework::EString& label,
                       const framework::EString& unit, int decimals) {
        asked.push_back(label.Str() + " " + unit.Str() + " " + std::to_string(int(lo)) + "-" +
                        std::to_string(int(hi)) + " /" + std::to_string(decimals) + " from " +
                        std::to_string(int(v)));
        v = 30.0f;
        return true;
    };
    s.errorBeep = [&] { ++beeps; };
    bool ran = false;
    // Takes the place of the calibration procedure and calls the steps it is handed, so the test
    // covers the wiring between these steps and the services, not the procedure itself.
    s.pressureCalibration = [&](const io::pressure::CalibrationSteps& steps) {
        ran = true;
        float entered = 25.0f; // the reading the calibration starts from
        // The reading of 25 must arrive as the prompt's starting value, and the 30 entered there
        // must come back through `entered` along with the true result.
        EXPECT_TRUE(steps.askPressure(diluent, 25.0f, entered));
        EXPECT_FLOAT_EQ(entered, 30.0f);
        steps.errorBeep();
    };
    DiagnosticTestList list{DiagnosticServices{}};
    diagnostics::WireModuleTests(list, s);
    list.runTest(*list.Find(framework::EString("PCAL")), {}, 0);
    EXPECT_TRUE(ran);
    // The label is the "%S PRESS" text filled with the sensor's name. The limits of 10 and 40 PSIG
    // do not come from this test's call, which passes only the sensor and the reading.
    EXPECT_EQ(asked, (std::vector<std::string>{"DILUENT PRESS PSIG 10-40 /2 from 25"}));
    EXPECT_EQ(beeps, 1);
}

// Without the photometer the panel's browse skips FCAL; fitting it (a
// change of FACTORY_OPT) offers it again.
TEST_F(ModuleTests, FcalIsOfferedOnlyWithThePhotometer) {
    DiagnosticTestList list{DiagnosticServices{}};
    // Builds a new iterator on each call, so the names reflect the option applied last. Level 100
    // leaves out the tests that need a higher code.
    auto shown = [&] {
        std::vector<std::string> names;
        diagnostics::DiagnosticTestListIterator it(list, 100);
        for (void* item = it.First(); item; item = it.Next())
            names.push_back(
                static_cast<diagnostics::DiagnosticTest*>(static_cast<framework::RootObject*>(item))
                    ->PrimaryName()
                    .Str());
        return names;
    };
    diagnostics::ApplyPhotometerOption(list, 0x0002); // the generator only
    EXPECT_EQ(shown(), (std::vector<std::string>{"SIG", "ANAOUT", "AIOCFG", "MFC", "O3GEN", "PCAL",
                                                 "LEAK", "TCHN"}));
    // 0x0026 keeps 0x0002 and adds 0x0004 and 0x0020. FCAL returns to its old place, fourth,
    // between AIOCFG and MFC, rather than at the end.
    diagnostics::ApplyPhotometerOption(list, 0x0026);
    EXPECT_EQ(shown().at(3), "FCAL");
    EXPECT_EQ(shown().size(), 9u);
}

} // namespace
