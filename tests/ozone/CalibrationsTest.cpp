// The calibration procedures on the module as the boot builds it (without
// an I/O map: nothing is read), with the front panel replaced by a script.
#include "tests/support/ResourceSources.h"

#include "framework/Kernel.h"
#include "framework/MemoryArchive.h"
#include "framework/ObjectFramework.h"
#include "ozone/Ozone.h"
#include "ozone/OzoneModule.h"
#include "ozone/OzoneVariables.h"
#include "platform/Clock.h"
#include "settings/Settings.h"
#include "status/StatusFlag.h"
#include "status/StatusModule.h"
#include "tests/support/CommandRegistries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ozone {
namespace {

// The variables are loaded first, then the status flags, the generator and the photometer are set
// up. The procedures under test see the operator only through the callbacks from Ui, which record
// what is shown and answer from the key script.
class CalibrationsTest : public ::testing::Test {
protected:
    testsupport::CommandRegistries registries_; // first: goes last
    OzoneOwners ozone_;
    status::StatusOwners statusFlags_;
    framework::ModuleOwner<settings::SetupVariableList> variables_{settings::VariablesSlot()};
    // Collects the texts of every run in a test and is not cleared between runs, so front()
    // belongs to the first run and back() to the latest.
    std::vector<std::string> shown;
    int standbys = 0;
    int keyWaits = 0;
    std::vector<int> keys; // answered in turn; -1 (a time-out) once they run out

    void SetUp() override {
        platform::ResetClockForTests();
        platform::SetTimeScale(1000.0);
        framework::InitObjectFramework(97);
        framework::kernel::InitKernel();
        framework::MemoryArchive archive(testsupport::BuiltSection("setup_variables.txt"));
        ASSERT_TRUE(settings::InitSetupVariables(variables_, archive,
                                                 std::make_unique<settings::MemoryValueStore>()));
        status::InitStatusFlags(statusFlags_);
        status::CreateStatusFlags();
        InitGenerator(ozone_, nullptr);
        InitPhotometer(ozone_, nullptr);
    }
    void TearDown() override {
        // The kernel is stopped before the ozone objects go; after that the owners are emptied in
        // the reverse order of SetUp, and the kernel and the framework are shut down last.
        framework::kernel::StopKernel(0);
        ShutdownOzone(ozone_);
        status::ShutdownStatus(statusFlags_);
        variables_.Reset();
        framework::kernel::ShutdownKernel();
        framework::ShutdownObjectFramework();
        platform::ResetClockForTests();
    }
    // The callbacks capture the fixture, so each Ui made in a test carries on with the same key
    // script and counters.
    CalibrationUi Ui() {
        CalibrationUi ui;
        // Stores a copy of the text, so the procedure may reuse its buffer for the next message.
        ui.show = [this](const char* text) { shown.push_back(text); };
        ui.standby = [this] { ++standbys; };
        ui.waitKey = [this](int ms) {
            ++keyWaits;
            int k = -1;
            if (!keys.empty()) {
                k = keys.front();
                keys.erase(keys.begin());
            }
            // A time-out, scripted or not, takes the time the caller asked for, while a real key
            // is answered at once.
            if (k == -1) framework::kernel::Sleep(static_cast<uint32_t>(ms)); // a time-out
            return k;
        };
        return ui;
    }
};

// The raw reading is left out of both calls and there is no map to take one from, so both must
// return false. Each second argument of FloatVar differs from the value expected, so a call that
// merely handed it back would fail.
TEST_F(CalibrationsTest, BenchCalibrationWithoutAReadingChangesNothing) {
    ASSERT_TRUE(SetFloatVar(kVarO3Slope, 1.05f));
    EXPECT_FALSE(ComputeBenchCalibration(false, 0.0f));
    EXPECT_FALSE(ComputeBenchCalibration(true, 400.0f));
    EXPECT_FLOAT_EQ(FloatVar(kVarO3Slope, 0.0f), 1.05f);
    EXPECT_FLOAT_EQ(FloatVar(kVarO3Offset, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(FloatVar(kVarPhotoZero, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(FloatVar(kVarPhotoSpan, 0.0f), 400.0f);
}

// A zero of 5 PPB raw against the stored span point (400, 400); a span that
// would need O3_SLOPE 480 / 395 is refused and changes nothing; one within
// range keeps the new zero point.
TEST_F(CalibrationsTest, BenchPointsSetSlopeAndOffsetOrAreRefused) {
    // The line through (5, 0) and (400, 400) has the slope 400 / 395 = 1.0127, and the offset that
    // brings 5 raw to zero is -5 x 1.0127 = -5.063.
    ASSERT_TRUE(ComputeBenchCalibration(false, 0.0f, 5.0f));
    EXPECT_NEAR(FloatVar(kVarO3Slope, 0.0f), 400.0f / 395.0f, 1e-6f);
    EXPECT_NEAR(FloatVar(kVarO3Offset, 0.0f), -5.0f * 400.0f / 395.0f, 1e-5f);
    EXPECT_FLOAT_EQ(FloatVar(kVarPhotoZero, 0.0f), 5.0f);
    EXPECT_FLOAT_EQ(FloatVar(kVarActZero, 1.0f), 0.0f);

    // 480 / (400 - 5) is 1.215. The refusal must leave the stored span pair as well as the slope
    // untouched.
    EXPECT_FALSE(ComputeBenchCalibration(true, 480.0f, 400.0f));
    EXPECT_NEAR(FloatVar(kVarO3Slope, 0.0f), 400.0f / 395.0f, 1e-6f);
    EXPECT_FLOAT_EQ(FloatVar(kVarPhotoSpan, 0.0f), 400.0f);
    EXPECT_FLOAT_EQ(FloatVar(kVarActSpan, 0.0f), 400.0f);

    // Uses the zero of 5 stored by the first call: 400 / (380 - 5) = 1.0667, with an offset of
    // -5.333.
    ASSERT_TRUE(ComputeBenchCalibration(true, 400.0f, 380.0f));
    EXPECT_NEAR(FloatVar(kVarO3Slope, 0.0f), 400.0f / 375.0f, 1e-6f);
    EXPECT_NEAR(FloatVar(kVarO3Offset, 0.0f), -5.0f * 400.0f / 375.0f, 1e-5f);
    EXPECT_FLOAT_EQ(FloatVar(kVarPhotoSpan, 0.0f), 380.0f);
    EXPECT_FLOAT_EQ(FloatVar(kVarPhotoZero, 0.0f), 5.0f);
}

// Key 7 is EXIT. In the first run it answers the very first wait and aborts; standby is still
// called once.
TEST_F(CalibrationsTest, PressureCompensationEndsAbortedOrInvalid) {
    keys = {7};
    EXPECT_STREQ(PressureCompCalibration(Ui()), "PRESSURE COMP ABORTED");
    EXPECT_EQ(standbys, 1);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), "PRESSURE COMP O3=XXXX 0%") << shown.front();
    EXPECT_EQ(shown.back(), "PRESSURE COMP ABORTED");

    // The whole duration without readings: the gain is left alone.
    ASSERT_TRUE(SetFloatVar(kVarPdeltaCalDur, 0.1f));
    // A recognisable value, so that a gain overwritten by the failed run would show.
    ASSERT_TRUE(SetFloatVar(kVarPdeltaGain, 12.0f));
    // The two time-outs carry the run through its shortened duration. The 7 has to come after
    // them, since an earlier one would abort the run as above.
    keys = {-1, -1, 7}; // ... and EXIT leaves the result
    EXPECT_STREQ(PressureCompCalibration(Ui()), "PRESSURE OR CONC INVALID");
    EXPECT_FLOAT_EQ(FloatVar(kVarPdeltaGain, 0.0f), 12.0f);
}

// No keys are scripted, so any wait for one times out.
TEST_F(CalibrationsTest, DarkCalibrationKeepsTheOffsetWithoutAReading) {
    ASSERT_TRUE(SetFloatVar(kVarDarkOffset, 12.5f));
    DarkCalibration(Ui());
    ASSERT_GE(shown.size(), 8u);
    EXPECT_EQ(shown[0], "CALIBRATING DARK OFFSET");
    EXPECT_EQ(shown[6], "DARK CAL 100% COMPLETE");
    // rfind with position 0 tests for a prefix; whatever follows the equals sign is left open.
    EXPECT_EQ(shown.back().rfind("INVALID DARK OFFS=", 0), 0u) << shown.back();
    EXPECT_FLOAT_EQ(FloatVar(kVarDarkOffset, 0.0f), 12.5f);
}

TEST_F(CalibrationsTest, GeneratorCalibrationCancelledFromTheFirstPoint) {
    keys = {7};
    GeneratorCalibrationRun(Ui());
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[0], "CALIBRATING O3 GEN");
    EXPECT_EQ(shown[1], "O3 GEN CAL 0.0% COMPLETE");
    EXPECT_EQ(shown.back(), "O3 GEN CAL CANCELED");
    // Cancelling at the first point does not skip the standby call.
    EXPECT_EQ(standbys, 1);
    // Neither store can be read here: the table is left cleared.
    WithDriveTable([](DriveTable& t) { EXPECT_EQ(t.At(1).key, 0.0f); });
}

} // namespace
} // namespace ozone
