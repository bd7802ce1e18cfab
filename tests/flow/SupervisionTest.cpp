// The flow system's supervision: the pressure checks of the status monitor,
// the four warnings and what clearing them does, and the zero calibration
// of the flow signals, manual and automatic.
#include "FlowFixture.h"

#include "framework/Kernel.h"
#include "io/channels/DigitalChannels.h"
#include "platform/Clock.h"

#include <cmath>
#include <thread>

namespace flowtest {
namespace {

using flow::MFController;
using flow::ZeroCalKind;
using flow::ZeroCalResult;
namespace group = flow::group;
using status::Warning;

using Supervision = FlowTest;

// MFC_PRESS_LIMIT warns below 15 and above 35 PSIG by default.
TEST_F(Supervision, TheThirdBadPressureInARowRaisesThePressureWarningAndStandby) {
    List().RequestFlow(group::kDiluent, 5.0f);
    pressure[0] = 40.0f;
    List().CheckPressures();
    List().CheckPressures();
    EXPECT_FALSE(WarningActive(Warning::MfcPress));
    EXPECT_EQ(Dil1().PressureCount(), 2);
    List().CheckPressures();
    EXPECT_TRUE(WarningActive(Warning::MfcPress));
    EXPECT_TRUE(List().PressureWarningActive());
    EXPECT_TRUE(Shown(Warning::MfcPress));
    EXPECT_EQ(standbys.load(), 1);
    // Back within limits: the bit and the count go, the message stays.
    pressure[0] = 25.0f;
    List().CheckPressures();
    EXPECT_FALSE(WarningActive(Warning::MfcPress));
    EXPECT_EQ(Dil1().PressureCount(), 0);
    EXPECT_TRUE(Shown(Warning::MfcPress));
}

TEST_F(Supervision, PressureIsNotSupervisedWhileOffOrDuringDiagnostics) {
    const struct {
        const char* what;
        bool on, diagnostic;
        float psig;
        bool raised;
    } cases[] = {
        {"on, too low", true, false, 10.0f, true},
        {"on, within limits", true, false, 20.0f, false},
        {"off", false, false, 10.0f, false},
        {"diagnostic test running", true, true, 10.0f, false},
        {"no reading", true, false, NAN, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rebuild();
        if (c.on) List().RequestFlow(group::kSource, 0.05f);
        diagnostic = c.diagnostic;
        pressure[1] = c.psig;
        for (int i = 0; i < 3; ++i)
            List().CheckPressures();
        EXPECT_EQ(WarningActive(Warning::MfcPress), c.raised);
        EXPECT_EQ(Cal1().PressureCount(), c.raised ? 2 : 0);
        List().Off(group::kAll);
        pressure[1] = 25.0f;
        List().CheckPressures();
    }
}

TEST_F(Supervision, AWarningThatGoesAwayClearsItsBitInEveryController) {
    List().RequestFlow(group::kAll, 10.02f); // CAL1 at 0.02: below 10 %
    List().RequestFlow(group::kCal1, 0.001f);
    ASSERT_TRUE(WarningActive(Warning::MfcFlow));
    ASSERT_TRUE(Cal1().Status() & MFController::kSetPointRange);
    // The operator clears the warning: the flag's condition is withdrawn.
    status::WarningFlag(Warning::MfcFlow)->SetCondition(false);
    EXPECT_FALSE(Cal1().Status() & MFController::kSetPointRange);
    EXPECT_EQ(List().FlowStatus(), 0u);
    EXPECT_TRUE(Cal1().IsOn());
    // Nothing in the flow system sets the communication bit.
    List().UpdateWarnings();
    EXPECT_FALSE(WarningActive(Warning::MfcComm));
    EXPECT_FALSE(WarningActive(Warning::MfcFlow));
}

// What a calibration sees while it waits: the valve, the drives.
struct Dwells {
    std::vector<int> ms;
    std::vector<std::string> states;
};

std::function<bool(int)> Recorder(FlowTest& t, Dwells& d, int cancelAt = -1) {
    return [&t, &d, cancelAt](int ms) {
        auto* valve = io::map::Map()->Find<io::DigOutChannel>("INPUT_VALVE");
        d.ms.push_back(ms);
        d.states.push_back("bank " + std::to_string(valve->selectedBank()) + " " +
                           (valve->CurrentState() ? "open" : "closed") + ", " +
                           t.List().Find(flow::kDil1Code)->Describe(0).Str().substr(0, 12));
        return static_cast<int>(d.ms.size()) != cancelAt;
    };
}

TEST_F(Supervision, ManualZeroCalibrationTakesTheOffsetsWithinTheLimit) {
    io::map::Map()->Find<io::DigOutChannel>("INPUT_VALVE")->setState(true, 0, false);
    SetFlowSignalMv(1, 120.0f); // within 5 % of 5000 mV
    SetFlowSignalMv(2, 400.0f); // beyond it
    Dwells d;
    EXPECT_EQ(List().ZeroCalibrate(ZeroCalKind::Manual, Recorder(*this, d)), ZeroCalResult::Done);
    EXPECT_EQ(d.ms, (std::vector<int>{60000, 60000}));
    EXPECT_EQ(d.states[0], "bank 1 closed, DIL1 F=10.00");
    EXPECT_EQ(d.states[1], "bank 1 closed, DIL1 F=OFF, ");
    auto* valve = io::map::Map()->Find<io::DigOutChannel>("INPUT_VALVE");
    EXPECT_EQ(valve->selectedBank(), 0);
    EXPECT_TRUE(valve->CurrentState());

    EXPECT_NEAR(Dil1().SensorOffsetMv(), 120.0f, 0.1f);
    EXPECT_FALSE(Dil1().Status() & MFController::kZeroFailed);
    EXPECT_FLOAT_EQ(Cal1().SensorOffsetMv(), 0.0f);
    EXPECT_NEAR(Cal1().FailedZeroMv(), 400.0f, 0.1f);
    EXPECT_TRUE(WarningActive(Warning::MfcCal));
    EXPECT_EQ(shownTexts,
              (std::vector<std::string>{"CAL1 MFC CAL FAILED: 400 MV", "STORING MFC PROPERTIES"}));
    // One passed, so the properties were stored: a new list reads them.
    Rebuild();
    EXPECT_NEAR(Dil1().SensorOffsetMv(), 120.0f, 0.1f);
    EXPECT_EQ(Drive(1), "MFC_DRIVE_1=0.0 MV");
}

TEST_F(Supervision, AutomaticZeroCalibrationRunsOnlyWhenEnabledAndDue) {
    EXPECT_FALSE(List().AutoCalEnabled());
    Dwells d;
    EXPECT_EQ(List().ZeroCalibrate(ZeroCalKind::Automatic, Recorder(*this, d)),
              ZeroCalResult::NotDue);
    List().SetAutoCalEnabled(true);
    ASSERT_TRUE(List().SetAutoCalPeriodMinutes(1.0f));
    EXPECT_FALSE(List().AutoCalibrationDue());
    ASSERT_TRUE(framework::kernel::Sleep(61000));
    EXPECT_TRUE(List().AutoCalibrationDue());
    SetFlowSignalMv(1, 600.0f);
    EXPECT_EQ(List().ZeroCalibrate(ZeroCalKind::Automatic, Recorder(*this, d)),
              ZeroCalResult::Done);
    // Automatic runs show no failure and restart the period.
    EXPECT_TRUE(WarningActive(Warning::MfcCal));
    EXPECT_TRUE(shownTexts.empty());
    EXPECT_FALSE(List().AutoCalibrationDue());
}

TEST_F(Supervision, ANewActionEndsAnAutomaticCalibrationAndNothingChanges) {
    List().SetAutoCalEnabled(true);
    List().SetAutoCalPeriodMinutes(1.0f);
    ASSERT_TRUE(framework::kernel::Sleep(61000));
    SetFlowSignalMv(1, 100.0f);
    for (int cancelAt : {1, 2}) {
        SCOPED_TRACE(cancelAt);
        Dwells d;
        EXPECT_EQ(List().ZeroCalibrate(ZeroCalKind::Automatic, Recorder(*this, d, cancelAt)),
                  ZeroCalResult::Cancelled);
        EXPECT_EQ(d.ms.size(), static_cast<size_t>(cancelAt));
        EXPECT_FLOAT_EQ(Dil1().SensorOffsetMv(), 0.0f);
        EXPECT_FALSE(Dil1().IsOn());
        EXPECT_EQ(io::map::Map()->Find<io::DigOutChannel>("INPUT_VALVE")->selectedBank(), 0);
        EXPECT_TRUE(List().AutoCalibrationDue()); // tried again at the next chance
    }
}

// Without a wait of its own the calibration sleeps on the clock until it
// is cancelled: a full dwell here is two minutes of instrument time.
TEST_F(Supervision, CancelEndsACalibrationWaitingOnTheClock) {
    platform::SetTimeScale(1.0);
    ASSERT_TRUE(List().SetAutoCalDwellSeconds(120));
    ZeroCalResult result = ZeroCalResult::Busy;
    std::thread calibration([&] { result = List().ZeroCalibrate(ZeroCalKind::Manual); });
    auto* valve = io::map::Map()->Find<io::DigOutChannel>("INPUT_VALVE");
    while (valve->selectedBank() != 1)
        std::this_thread::yield();
    List().CancelZeroCalibration();
    calibration.join();
    EXPECT_EQ(result, ZeroCalResult::Cancelled);
    EXPECT_EQ(valve->selectedBank(), 0);
}

TEST_F(Supervision, ACalibrationWaitsForTheEditorsAtMostTenSeconds) {
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    std::thread editor([&] {
        List().EditLock().Acquire();
        held = true;
        while (!release)
            std::this_thread::yield();
        List().EditLock().Release();
    });
    while (!held)
        std::this_thread::yield();
    EXPECT_EQ(List().ZeroCalibrate(ZeroCalKind::Manual, [](int) { return true; }),
              ZeroCalResult::Busy);
    release = true;
    editor.join();
}

} // namespace
} // namespace flowtest
