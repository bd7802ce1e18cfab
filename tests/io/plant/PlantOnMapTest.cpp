// The plant behind the instrument's own I/O map: every modelled input read
// back through the instrument's channels and conversions, the D/A loop-back,
// and the heated zones held by the real temperature controllers.
#include "PlantTestSupport.h"

#include "control/TempControllers.h"
#include "framework/Kernel.h"
#include "framework/KernelWaits.h"
#include "framework/ObjectFramework.h"
#include "io/board/Board.h"
#include "io/map/IOMap.h"
#include "io/plant/Plant.h"
#include "io/tables/Tables.h"
#include "platform/Clock.h"
#include "settings/Settings.h"
#include "storage/StorageModule.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace plant::test {
namespace {

namespace fs = std::filesystem;

// Each test gets a complete instrument: storage, settings, simulated board and I/O map, started in
// a temporary directory of its own, with the plant attached to the map's simulator. A test sets
// outputs or plant values, steps time with Advance and checks what Read returns from the named
// channels.
class PlantOnMapTest : public ::testing::Test {
protected:
    framework::ModuleOwner<storage::StorageModule> storage_{storage::StorageSlot()};
    io::map::IOOwners io_;
    framework::ModuleOwner<io::EPC_Device> board_{io::board::BoardSlot()};
    framework::ModuleOwner<settings::SetupVariableList> variables_{settings::VariablesSlot()};
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/n480-plantmap-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        previous_ = fs::current_path();
        fs::current_path(dir_);
        platform::ResetClockForTests();
        platform::SetTimeScale(1000.0); // a forced A/D reading waits its conversion time
        framework::InitObjectFramework(97);
        framework::kernel::InitKernel();
        // The board has to exist before storage, because InitStorage below is handed the lock of
        // this device.
        cpu_ = io::board::CreateBoardDevice(board_, 0, 1, 100.0f, {});
        io::tables::RegisterTableClasses();
        storage::StorageOptions so;
        so.resourceFileName = N480_RESOURCE_IMAGE;
        ASSERT_EQ(storage::InitStorage(storage_, so, cpu_->Lock()), 3);
        // The variables come from the file system that InitStorage has just set up, so this cannot
        // move above it.
        settings::InitSetupVariables(variables_, storage::FileSystemInstance());
        io::map::BuildOptions options;
        options.fs = storage::FileSystemInstance();
        map_ = &io::map::BuildIO(io_, options);
        io::map::ApplyIOConfiguration();
        plant_ = std::make_unique<Plant>("");
        ASSERT_TRUE(plant_->Attach(map_->Simulator()));
        map_->Start(); // every output to its bank 0, as at the end of the boot
    }

    void TearDown() override {
        // The plant goes first, while the map whose simulator it was attached to still exists.
        plant_.reset();
        map_->Stop();
        io::map::ShutdownIO(io_);
        framework::kernel::StopKernel(0);
        variables_.Reset();
        storage::ShutdownStorage(storage_);
        // The board outlives storage, which was given its lock.
        board_.Reset();
        framework::kernel::ShutdownKernel();
        framework::kernel::detail::SetRunning(true);
        framework::ShutdownObjectFramework();
        platform::ResetClockForTests();
        // The working directory moves back before the temporary one is deleted under it.
        fs::current_path(previous_);
        fs::remove_all(dir_);
    }

    // A failed assertion here only returns from Line; the calling test is marked as failed but
    // goes on with its next statement.
    void Line(const std::string& line) {
        Captured reply;
        ASSERT_TRUE(
            map_->Simulator().ExecuteLine(line.c_str(), static_cast<int>(line.size()), reply))
            << line;
    }
    // Steps the plant for `seconds`, the boards' watchdogs beating as the
    // "IOWatchdog" task beats them.
    void Advance(double seconds) {
        // Counts tenths of a second, rounded: 0.1 gives one step, 20.0 gives 200. steps_ is kept
        // between calls, so a test that advances one step at a time still beats the watchdogs at
        // steps 0, 20, 40 and so on, with the level alternating from false.
        for (int i = 0; i < static_cast<int>(seconds * 10 + 0.5); ++i, ++steps_) {
            if (steps_ % 20 == 0) map_->WatchdogBeat((steps_ / 20) % 2 == 1);
            plant_->StepOnce();
        }
    }
    // An unknown channel name fails the test and yields NAN instead of dereferencing null.
    float Read(const char* name) {
        auto* input = map_->Find<io::AnalogInputChannel>(name);
        EXPECT_NE(input, nullptr) << name;
        return input ? input->engineeringValue(io::Force::Yes) : NAN;
    }

    fs::path dir_, previous_;
    io::EPC_Device* cpu_ = nullptr;
    io::map::IOMap* map_ = nullptr;
    std::unique_ptr<Plant> plant_;
    long steps_ = 0;
};

struct RoundTrip {
    const char* setting; // SIMPLANT SET arguments, "" for none
    const char* channel;
    float value;
    // Zero demands an exact match.
    float tolerance;
};

// The rows share one plant and depend on their order. REG.PRESS at 30 gives 250 + 45 x 30 = 1600
// mV and BARO at 29.0 gives 250 + 150 x 29 = 4600 mV, while 1150 mV stands for 20 PSI, not the 40
// set for ZA.PRESS.
TEST_F(PlantOnMapTest, InstrumentReadsTheModelledValuesThroughItsOwnConversions) {
    // Pressures are millivolts at the channel: 250 mV + 45 mV/PSI, 150 mV/in-Hg.
    const RoundTrip cases[] = {
        {"\"ZA.PRESS\" = 40", "O3_PERM_PRESS", 1150.0f, 0.07f},
        {"\"REG.PRESS\" = 30", "O3_PERM_PRESS", 1600.0f, 0.07f},
        {"\"BARO\" = 29.0", "PHOTO_SAMP_PRES", 4600.0f, 0.07f},
        {"\"AMBIENT\" = 40", "BOX_TEMP", 40.0f, 0.01f},
        {"", "PERM_TEMP_1", 40.0f, 0.01f},
        {"", "PHOTO_SAMP_TEMP", 40.0f, 0.01f},
        {"\"AMBIENT\" = -5", "O3_GEN_TEMP", -5.0f, 0.01f},
        {"\"DIL1.ZERO\" = 300", "MFC_FLOW_1", 300.0f, 0.07f},
        {"", "REF_4096_MV", 4096.0f, 0.0f},
        {"", "REF_GND", 0.0f, 0.0f},
        {"", "DIL_PRESS", 250.0f, 0.07f}, // INPUT_VALVE closed: the header is empty
    };
    for (const RoundTrip& c : cases) {
        // A row without a setting skips the reset too and reads the state the rows above left
        // behind: PERM_TEMP_1 and PHOTO_SAMP_TEMP expect the ambient of 40 set for BOX_TEMP.
        if (c.setting[0] != '\0') {
            Line(std::string("SIMPLANT SET ") + c.setting);
            Line("SIMPLANT RESET"); // zones start at the ambient
        }
        Advance(0.1);
        EXPECT_NEAR(Read(c.channel), c.value, c.tolerance) << c.channel << " after " << c.setting;
    }
}

TEST_F(PlantOnMapTest, OutputsLoopBackToTheirFeedbackInputsAndThePumpToItsFlowSensor) {
    auto* drive = map_->Find<io::AnalogOutputChannel>("MFC_DRIVE_1");
    auto* test = map_->Find<io::AnalogOutputChannel>("TEST_OUTPUT");
    ASSERT_NE(drive, nullptr);
    ASSERT_NE(test, nullptr);
    drive->setValue(2480.0f, 0, io::Force::Yes, io::Calibrated::No);
    test->setValue(0.0f, 0, io::Force::Yes, io::Calibrated::No);
    map_->Find<io::DigOutChannel>("O3_PUMP_ON")->SetNormal(true);
    Advance(20.0);
    EXPECT_NEAR(Read("DAC_CHAN_1"), 2480.0f, 1.5f);
    // Zero does not come back as zero because the D/A works in whole counts. By the formula of
    // Outputs::MainDac, 0 mV becomes count 186, and 186 x 1.3431013 - 250 is about -0.18 mV.
    EXPECT_NEAR(Read("DAC_CHAN_4"), -0.2f, 0.1f);
    EXPECT_NEAR(Read("PHOTO_FLOW"), 0.8f, 0.001f);
}

// A controller's law on explicit instrument times, reading its zone through
// the map and driving its heater there; the cycle timer's ticks come when due.
class RecordedPID : public control::EPIDTempController {
public:
    using control::EPIDTempController::EPIDTempController;
    uint64_t tickAt = 0; // 0: not armed

protected:
    // Only notes when the tick is due, counted from `now`; the test loop delivers it. The caller
    // therefore has to set `now` before any call that may arm the timer.
    void ArmCycleTimer(uint32_t ms) override { tickAt = now + ms; }
    void StopCycleTimer() override { tickAt = 0; }

public:
    uint64_t now = 0;
};

TEST_F(PlantOnMapTest, RealControllersHoldTheHeatedZonesInsideTheirBands) {
    // The inner lambda copies the name pointer, which stays valid because the callers pass string
    // literals.
    auto reader = [this](const char* name) { return [this, name] { return Read(name); }; };
    auto lamp = std::make_unique<RecordedPID>(
        control::ZoneSetup(control::Zone::PhotoLamp, reader("PHOTO_LAMP_TEMP")),
        control::ZonePIDVariables(control::Zone::PhotoLamp));
    auto oven = control::CreateOnOffController(
        control::ZoneSetup(control::Zone::PermOven1, reader("PERM_TEMP_1")));
    ASSERT_NE(oven, nullptr);
    uint64_t now = 0;
    lamp->now = now;
    lamp->Begin(now);
    oven->Begin(now);
    lamp->HandleMessage(control::ETempController::kMsgStart, now);
    oven->HandleMessage(control::ETempController::kMsgStart, now);
    // The extremes start the wrong way round, so the first temperature sampled replaces both.
    float lampLow = 1000.0f, lampHigh = -1000.0f, ovenLow = 1000.0f, ovenHigh = -1000.0f;
    // Covers 30 minutes in 18000 steps of 100 ms; the last 10 minutes, 6000 steps, count towards
    // the extremes.
    for (; now < 1800000; now += 100) {
        Advance(0.1);
        lamp->now = now;
        if (lamp->tickAt != 0 && now >= lamp->tickAt) {
            // Disarmed before the message is handled: clearing it afterwards would wipe out a tick
            // armed during the handling.
            lamp->tickAt = 0;
            lamp->HandleMessage(control::ETempController::kMsgCycleTick, now);
        }
        // A deadline of 0 means that none is set, so it must not be taken as already past.
        if (lamp->Deadline() != 0 && now >= lamp->Deadline()) lamp->HandleTimeout(now);
        if (oven->Deadline() != 0 && now >= oven->Deadline()) oven->HandleTimeout(now);
        if (now < 1200000) continue; // warming up
        lampLow = std::min(lampLow, lamp->LastTemperature());
        lampHigh = std::max(lampHigh, lamp->LastTemperature());
        ovenLow = std::min(ovenLow, oven->LastTemperature());
        ovenHigh = std::max(ovenHigh, oven->LastTemperature());
    }
    EXPECT_EQ(lamp->CurrentState(), control::ETempController::State::WarmUp); // no heater fault
    EXPECT_EQ(oven->CurrentState(), control::ETempController::State::Regulate);
    EXPECT_GT(lampLow, 57.5f);
    EXPECT_LT(lampHigh, 58.5f);
    EXPECT_GT(ovenLow, 49.7f);
    EXPECT_LT(ovenHigh, 50.3f);
}

} // namespace
} // namespace plant::test
