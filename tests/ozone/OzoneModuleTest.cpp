// The ozone module on real storage and the simulated I/O map: the drive
// table's two records, and the generator task working through "o3gq".
#include "ozone/OzoneModule.h"
#include "framework/Kernel.h"
#include "framework/KernelWaits.h"
#include "framework/ObjectFramework.h"
#include "io/board/Board.h"
#include "io/map/IOMap.h"
#include "io/tables/Tables.h"
#include "ozone/Ozone.h"
#include "ozone/OzoneVariables.h"
#include "platform/Clock.h"
#include "settings/Settings.h"
#include "settings/VariableTypes.h"
#include "status/StatusFlag.h"
#include "status/StatusModule.h"
#include "storage/StorageModule.h"
#include "tests/support/CommandRegistries.h"
#include "tests/support/InstrumentBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <unistd.h>

namespace ozone {
namespace {

// Checks the ozone module against real storage, settings, status flags and a simulated I/O map,
// all on the manual clock. SetUp builds the shared layers only; tests that need the generator call
// InitGenerator themselves, and some also start its task. Commands then go in through the module's
// free functions, and the effects are read back from that module and from output channels of the
// I/O map. Because the task works on instrument time, its tests poll with Eventually, whose sleeps
// move that time on.
class OzoneModuleTest : public ::testing::Test {
protected:
    testsupport::CommandRegistries registries_; // first: goes last
    OzoneOwners ozone_;
    io::map::IOOwners io_;
    status::StatusOwners statusFlags_;
    void SetUp() override {
        testsupport::BaseOptions o;
        o.tag = "ozone";
        o.resourceImage = N480_RESOURCE_IMAGE;
        o.manualClock = true;
        ASSERT_TRUE(base_.Start(o));
        status::InitStatusFlags(statusFlags_);
        status::CreateStatusFlags();
        io::map::BuildOptions options;
        options.fs = storage::FileSystemInstance();
        io::map::BuildIO(io_, options);
        io::map::ApplyIOConfiguration();
    }
    void TearDown() override {
        // The kernel stops first because a test may have started the generator task; the modules
        // then go down in the reverse order of their start, ozone before the I/O map whose outputs
        // it drives.
        framework::kernel::StopKernel(0);
        ShutdownOzone(ozone_);
        io::map::ShutdownIO(io_);
        status::ShutdownStatus(statusFlags_);
        base_.Stop();
    }

    void Fit(int32_t options) {
        auto* v = settings::Variables()->Find<settings::IntegerVariable>(kVarFactoryOpt);
        ASSERT_NE(v, nullptr);
        ASSERT_TRUE(v->SetInt(options));
        ApplyOptions();
    }
    // -1 stands for a missing channel, so it cannot pass for the 0 that a test expects once the
    // lamp is out.
    static float Drive() {
        auto* out = io::map::Map()->Find<io::AnaOutChannel>("O3_GEN_DRIVE");
        return out ? out->ValueOfBank(0) : -1.0f;
    }
    static bool Status() {
        auto* out = io::map::Map()->Find<io::DigOutChannel>("O3GEN_STATUS");
        return out && out->stateOfBank(0);
    }
    // Moves instrument time on, a tenth of a second at a time (at most five
    // minutes), until `done` holds.
    static bool Eventually(const std::function<bool()>& done) {
        for (int i = 0; i < 3000; ++i) {
            if (done()) return true;
            platform::SleepMs(100);
        }
        return done();
    }

    testsupport::InstrumentBase base_;
};

TEST_F(OzoneModuleTest, TableComesFromDataThenConfigThenDefaults) {
    InitGenerator(ozone_, storage::FileSystemInstance());
    WithDriveTable([](DriveTable& t) { EXPECT_EQ(t.At(1).key, 1650.0f); }); // no records
    WithDriveTable([](DriveTable& t) { t.Store(DriveLookup{100.0f, 0.0f, 1000.0f, 1}); });
    SaveDriveTable(true); // both records
    WithDriveTable([](DriveTable& t) { t.Store(DriveLookup{200.0f, 0.0f, 2000.0f, 1}); });
    SaveDriveTable(false); // learning writes DATA only
    // The 200 entry was stored after the CONFIG record was written, so only DATA can hold it.
    // Shutting down drops the table in memory, and finding 200 after the restart shows that DATA
    // was preferred to CONFIG.
    ShutdownOzone(ozone_);
    InitGenerator(ozone_, storage::FileSystemInstance());
    WithDriveTable([](DriveTable& t) { EXPECT_EQ(t.At(1).key, 200.0f); }); // DATA first
    ASSERT_TRUE(ReloadDriveTable());
}

TEST_F(OzoneModuleTest, GeneratorTaskLightsTheLampAndTurnsItOffBelowTheMinimum) {
    InitGenerator(ozone_, storage::FileSystemInstance());
    StartGenerator();
    Fit(fitted::kGenerator & ~fitted::kReferenceDetector); // 0x02: no reference detector
    EXPECT_TRUE(GeneratorFitted());
    EXPECT_FALSE(ReferenceDetectorFitted());
    StandbyDrive();
    EXPECT_TRUE(Eventually([] { return LampLit() && Drive() == 800.0f; })) << Drive();
    EXPECT_TRUE(Status());
    Generate(400.0f, 5.0f, GenMode::Const);
    // 1212.12 equals 400 x 5 x 1000 / 1650, where 1650 is the default key seen in the table test;
    // the tolerance absorbs float rounding.
    EXPECT_TRUE(Eventually([] { return std::fabs(Drive() - 1212.12f) < 0.1f; })) << Drive();
    Generate(10.0f, 5.0f, GenMode::Const); // below O3_MIN_CONC (25 PPB)
    EXPECT_TRUE(Eventually([] { return !LampLit() && Drive() == 0.0f; })) << Drive();
    EXPECT_FALSE(Status());
}

TEST_F(OzoneModuleTest, IgnitionRampGivesWayToTheNextCommand) {
    InitGenerator(ozone_, storage::FileSystemInstance());
    Fit(fitted::kGenerator); // with the reference detector, which never sees the lamp here
    // Both commands are issued before the task starts, so the second is already waiting when the
    // first begins its ramp.
    FixedDrive(800.0f);
    FixedDrive(3000.0f);
    const uint64_t start = platform::MonotonicMs();
    StartGenerator();
    EXPECT_TRUE(Eventually([] { return LampLit() && Drive() == 3000.0f; })) << Drive();
    // The whole ramp from 800 mV to full scale would take 211 s; the second
    // command ended it after its first step.
    EXPECT_LT(platform::MonotonicMs() - start, 100000u);
}

TEST_F(OzoneModuleTest, OzoneFlowFollowsTheValve) {
    InitGenerator(ozone_, storage::FileSystemInstance());
    EXPECT_EQ(OzoneFlowLpm(), 0.0f);
    // No task is started and nothing waits here, so a valve call has to show in the flow figure as
    // soon as it returns.
    ValveOn();
    EXPECT_FLOAT_EQ(OzoneFlowLpm(), 0.105f);
    ValveOff();
    EXPECT_EQ(OzoneFlowLpm(), 0.0f);
}

TEST_F(OzoneModuleTest, PumpStartCheck) {
    auto* pump = io::map::Map()->Find<io::DigOutChannel>("O3_PUMP_ON");
    auto* valve = io::map::Map()->Find<io::DigOutChannel>("PHOTO_REF_VALVE");
    auto* startup = settings::Variables()->Find<settings::BooleanVariable>(kVarO3PumpStartup);
    ASSERT_TRUE(pump && valve && startup);
    auto flow = [](int32_t counts) {
        io::map::Map()->Board(io::map::BoardId::Main)->SetAnalogInputs(10, 1, counts);
    };
    struct Case {
        const char* what;
        bool check;
        int32_t flowCounts; // PHOTO_FLOW: 80000 counts = 5000 mV = 1.0 LPM
        bool newAction;
        bool result;
        // What bank 0 of the pump output should show afterwards: a timeout leaves the pump on and
        // a new action leaves it off, though PumpStart returns false for both.
        bool pumpOn;
    };
    const Case cases[] = {
        {"check off", false, 0, false, true, true},
        {"flow proves the pump", true, 80000, false, true, true},
        {"no flow times out", true, 0, false, false, true},
        {"a new action ends it", true, 0, true, true, false},
    };
    for (const Case& c : cases) {
        // Each case starts with the pump off, so a pump found on was switched on by PumpStart and
        // not left over from the case before.
        pump->SetNormal(false);
        startup->SetBool(c.check);
        flow(c.flowCounts);
        std::function<bool(int)> newAction;
        if (c.newAction)
            newAction = [](int ms) {
                framework::kernel::Sleep(static_cast<uint32_t>(ms));
                return true;
            };
        EXPECT_EQ(PumpStart(newAction), c.result) << c.what;
        EXPECT_EQ(pump->stateOfBank(0), c.pumpOn) << c.what;
        EXPECT_EQ(valve->selectedBank(), 0) << c.what << ": the override is released";
    }
}

} // namespace
} // namespace ozone
