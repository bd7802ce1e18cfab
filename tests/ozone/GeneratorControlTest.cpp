/*
 * Drives the generator control with explicit commands and times against a fake that records drive
 * voltages, lamp states, waits and table saves, so that no real time passes. A test declares what
 * is fitted, calls Begin, then sends requests through SetDrive or Handle and checks both the fake
 * and the control's state. The fake derives its reference reading from the last drive recorded,
 * which lets ignition see the effect of its own output. The drive table is the real one and is
 * shared with the control, so expected drives follow from its default entries or from those a test
 * stores.
 */
#include "ozone/GeneratorControl.h"

#include "framework/AMXSemaphore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <vector>

namespace ozone {
namespace {

// The generator's hardware as a recording fake; the reference detector
// sees the lamp once the drive reaches `lightsAtMv`.
class FakeIO : public GeneratorIO {
public:
    GeneratorSettings settings;
    std::vector<float> drives;
    bool status = false;
    bool photoLamp = false;
    bool adjusting = false;
    // Far above any drive used here, so the reference detector stays dark unless a test lowers it.
    float lightsAtMv = 1e9f;
    float darkReferenceMv = 100.0f;
    uint64_t waitedMs = 0;
    int saves = 0;
    bool ticking = false;
    std::deque<GeneratorCommand> queue; // what waits on "o3gq"

    GeneratorSettings Settings() override { return settings; }
    void SetDriveMv(float mv) override { drives.push_back(mv); }
    float DriveFullScaleMv() override { return 5000.0f; }
    void SetLampStatus(bool lit) override { status = lit; }
    // Only the latest drive counts: at or above lightsAtMv the reading is 50 mV over the dark
    // level, 150 instead of 100 by default. Before the first drive it is taken as 0 mV.
    float ReferenceMv() override {
        const float d = drives.empty() ? 0.0f : drives.back();
        return d >= lightsAtMv ? darkReferenceMv + 50.0f : darkReferenceMv;
    }
    void PhotoLamp(bool on) override { photoLamp = on; }
    void SetAdjusting(bool on) override { adjusting = on; }
    void ReportReferenceLow(bool) override {}
    // NAN stands for no photometer reading, here and in ReportedPpb.
    float LatestPpb() override { return NAN; }
    float ReportedPpb() override { return NAN; }
    void StartTicks(uint32_t, uint32_t) override { ticking = true; }
    void StopTicks() override { ticking = false; }
    void SaveTable(const DriveTable&) override { ++saves; }
    // Adds up the time instead of sleeping, so tests can check the exact length of an ignition.
    void WaitMs(uint32_t ms) override { waitedMs += ms; }
    // Ticks found on the way are dropped for good. The first other command is removed and
    // returned, and those behind it stay queued in their order.
    bool TakeForeignCommand(GeneratorCommand& c) override {
        while (!queue.empty()) {
            c = queue.front();
            queue.pop_front();
            if (c.command != command::kTick) return true;
        }
        return false;
    }
    float Drive() const { return drives.empty() ? 0.0f : drives.back(); }
};

class GeneratorControlTest : public ::testing::Test {
protected:
    FakeIO io;
    DriveTable table;
    framework::AMXSemaphore lock{"o3gs", framework::AMXSemaphore::kResource};
    // Declared last because it is built from the three members above; it is also destroyed before
    // them.
    GeneratorControl gen{io, table, lock};

    // What is fitted has to be known before Begin. The generator itself is always fitted here; the
    // test for a missing one calls SetFitted directly.
    void Fit(bool reference, bool photometer) {
        gen.SetFitted(true, reference, photometer);
        gen.Begin(0);
    }
    static GeneratorCommand Fixed(float mv) { return {command::kFixedDrive, 0, mv, 0.0f}; }
};

TEST_F(GeneratorControlTest, DriveSettingCases) {
    struct Case {
        const char* what;
        bool reference;
        bool litBefore;
        float drive;
        float finalDrive;
        bool lit;
        uint64_t waitedMs;
    };
    // No row has a reference detector, so every ignition takes the fixed 5000 ms, and a lamp that
    // is already lit takes none. A request of 6000 mV is limited to the fake's full scale of 5000.
    const std::vector<Case> cases = {
        // 15 mV is at or below the 20 mV off level: the lamp stays dark.
        {"15 mV dark", false, false, 15.0f, 0.0f, false, 0},
        {"15 mV lit goes dark", false, true, 15.0f, 0.0f, false, 0},
        {"2600 mV lights directly", false, false, 2600.0f, 2600.0f, true, 5000},
        {"800 mV struck at 2500", false, false, 800.0f, 800.0f, true, 5000},
        {"800 mV while lit", false, true, 800.0f, 800.0f, true, 0},
        {"above full scale", false, false, 6000.0f, 5000.0f, true, 5000},
    };
    for (const Case& c : cases) {
        FakeIO fio;
        DriveTable t;
        GeneratorControl g(fio, t, lock);
        g.SetFitted(true, c.reference, false);
        g.Begin(0);
        // 3000 mV lights the lamp, which adds waiting time of its own; the counter is cleared next
        // so that only the drive under test is measured.
        if (c.litBefore) g.SetDrive(3000.0f);
        fio.waitedMs = 0;
        // Ending up dark also counts as success: the 15 mV rows return true.
        EXPECT_TRUE(g.SetDrive(c.drive)) << c.what;
        EXPECT_EQ(fio.Drive(), c.finalDrive) << c.what;
        EXPECT_EQ(g.Lit(), c.lit) << c.what;
        EXPECT_EQ(fio.status, c.lit) << c.what;
        EXPECT_EQ(fio.waitedMs, c.waitedMs) << c.what;
    }
}

TEST_F(GeneratorControlTest, IgnitionRampsUntilTheReferenceSeesTheLamp) {
    Fit(true, false);
    io.lightsAtMv = 860.0f;
    // Drops whatever Fit has recorded, so the comparison below sees the ramp alone.
    io.drives.clear();
    EXPECT_TRUE(gen.SetDrive(800.0f));
    // 800, 820, 840, 860 (seen), then the requested drive.
    EXPECT_EQ(io.drives, (std::vector<float>{800.0f, 820.0f, 840.0f, 860.0f, 800.0f}));
    // Still lit after the return to 800 mV, although the fake's reference reads dark again below
    // 860.
    EXPECT_TRUE(gen.Lit());
    EXPECT_EQ(io.waitedMs, 5000u); // the first second, then one per step
}

TEST_F(GeneratorControlTest, IgnitionGivesUpForANewCommandAndKeepsItsOrder) {
    Fit(true, false);
    // The lamp can never be seen here, so the ignition is still trying when it looks at the queue.
    // It passes over the tick and finds the 3000 mV command.
    io.queue = {{command::kTick, 0, 0, 0}, Fixed(3000.0f), {command::kIdle, 0, 0, 0}};
    gen.Handle(Fixed(800.0f), 0);
    EXPECT_FALSE(gen.Lit());
    EXPECT_EQ(io.Drive(), 0.0f);
    // The first foreign command is handled next, the one behind it stays queued.
    GeneratorCommand held;
    ASSERT_TRUE(gen.TakeHeld(held));
    EXPECT_EQ(held.value1, 3000.0f);
    // The held command is handed out once only.
    EXPECT_FALSE(gen.TakeHeld(held));
    ASSERT_EQ(io.queue.size(), 1u);
    EXPECT_EQ(io.queue.front().command, command::kIdle);
}

// The generator's answers to requests, from the default table.
TEST_F(GeneratorControlTest, RequestCases) {
    // The first row has the key 0.2 x 400 x 5 = 400, which lies between the origin and the entry
    // at 1650: 5000 x 400 / 1650 = 1212.12 mV. The request for 24.9 PPB falls just short of the
    // minimum of 25 and gives no drive, and 50000 PPB gets the highest entry unchanged.
    const auto cnst = GenMode::Const;
    struct Case {
        const char* what;
        GeneratorCommand request;
        float drive;
        bool lit;
    };
    const std::vector<Case> cases = {
        {"400 PPB at 5 LPM", GenerateRequest(400.0f, 5.0f, cnst, 25.0f), 1212.12f, true},
        {"below O3_MIN_CONC", GenerateRequest(24.9f, 5.0f, cnst, 25.0f), 0.0f, false},
        {"above the table", GenerateRequest(50000.0f, 5.0f, cnst, 25.0f), 5000.0f, true},
        {"standby", StandbyRequest(800.0f), 800.0f, true},
    };
    // One generator serves all the rows, so the lamp put out by the second row has to be lit again
    // for the third.
    Fit(false, false);
    for (const Case& c : cases) {
        gen.Handle(c.request, 0);
        EXPECT_NEAR(io.Drive(), c.drive, 0.05f) << c.what;
        EXPECT_EQ(gen.Lit(), c.lit) << c.what;
    }
}

TEST_F(GeneratorControlTest, ReferenceLearningStoresIntoTheMovedEntry) {
    // Learned entries 21 .. 28 with keys 100 .. 800; 400 sits at 24.
    for (int i = 8; i >= 1; --i)
        table.Store(DriveLookup{100.0f * i, 1000.0f, 1000.0f + i, -1});
    Fit(true, false);
    io.darkReferenceMv = 1000.0f; // reads the learned reference: on target
    // Keeps the reading at 1000 whatever the drive; a lamp that was seen would raise it to 1050,
    // off the target.
    io.lightsAtMv = 1e9f;
    // The key is 0.2 x 2000 x 1 = 400, an exact hit on entry 24.
    gen.Handle({command::kGenerate, static_cast<uint16_t>(GenMode::Ref), 2000.0f, 1.0f}, 0);
    EXPECT_EQ(table.At(21).key, 400.0f); // the hit moved to the front
    // Taken after the request, so that only a save made by the tick is counted.
    const int savesBefore = io.saves;
    gen.Handle({command::kTick, 0, 0, 0}, 60000);
    EXPECT_EQ(io.saves, savesBefore + 1); // the first stable drive is learned at once
    EXPECT_EQ(table.At(21).key, 400.0f);
    // 1004 is the drive stored with key 400. Storing under the old index 24 would have overwritten
    // key 300, which moved there when the hit went to the front.
    EXPECT_EQ(table.At(21).driveMv, 1004.0f);
    EXPECT_EQ(table.At(22).key, 100.0f); // nothing else overwritten
    EXPECT_EQ(table.At(24).key, 300.0f);
    EXPECT_FALSE(io.adjusting);
}

// The photometer lamp is on after Begin, goes out with the generator lamp on kLampOff, and comes
// back with the next fixed drive.
TEST_F(GeneratorControlTest, StatesFollowTheCommands) {
    Fit(false, false);
    EXPECT_EQ(gen.CurrentState(), GeneratorControl::State::Idle);
    EXPECT_TRUE(io.photoLamp);
    gen.Handle({command::kGenerate, static_cast<uint16_t>(GenMode::Const), 400.0f, 5.0f}, 0);
    EXPECT_EQ(gen.CurrentState(), GeneratorControl::State::Const);
    EXPECT_NEAR(io.Drive(), 1212.12f, 0.05f); // from the default table
    EXPECT_FALSE(io.adjusting);
    gen.Handle({command::kLampOff, 0, 0, 0}, 0);
    EXPECT_EQ(gen.CurrentState(), GeneratorControl::State::Off);
    EXPECT_FALSE(io.photoLamp);
    EXPECT_FALSE(gen.Lit());
    EXPECT_EQ(io.Drive(), 0.0f);
    gen.Handle(Fixed(800.0f), 0); // the standby drive
    EXPECT_EQ(gen.CurrentState(), GeneratorControl::State::Fixed);
    EXPECT_EQ(io.Drive(), 800.0f);
    EXPECT_TRUE(io.photoLamp);
}

TEST_F(GeneratorControlTest, BenchWithoutPhotometerRunsReference) {
    Fit(true, false);
    // Bench mode needs the photometer, which is not fitted, so the control falls back to the
    // reference detector. Its set-point is interpolated like the drive: 3931 x 400 / 1650 = 952.97
    // mV.
    gen.Handle({command::kGenerate, static_cast<uint16_t>(GenMode::Bench), 400.0f, 5.0f}, 0);
    EXPECT_EQ(gen.CurrentState(), GeneratorControl::State::Ref);
    EXPECT_TRUE(io.ticking);
    // The set-point is the table's reference reading, not a concentration.
    EXPECT_NEAR(gen.Feedback().SetPoint(), 952.97f, 0.05f);
    // Leaving the feedback mode must also stop the periodic ticks.
    gen.Handle({command::kIdle, 0, 0, 0}, 0);
    EXPECT_FALSE(io.ticking);
}

TEST_F(GeneratorControlTest, WithoutTheGeneratorOnlyOffAndIdle) {
    gen.SetFitted(false, false, false);
    gen.Begin(0);
    gen.Handle({command::kGenerate, static_cast<uint16_t>(GenMode::Const), 400.0f, 5.0f}, 0);
    EXPECT_EQ(gen.CurrentState(), GeneratorControl::State::Idle);
    // 3000 mV would light a fitted lamp; here the command changes neither the state nor the lamp.
    gen.Handle(Fixed(3000.0f), 0);
    EXPECT_EQ(gen.CurrentState(), GeneratorControl::State::Idle);
    EXPECT_FALSE(gen.Lit());
    gen.Handle({command::kLampOff, 0, 0, 0}, 0);
    EXPECT_EQ(gen.CurrentState(), GeneratorControl::State::Off);
}

} // namespace
} // namespace ozone
