// The monitor tasks: the start-up notice, the supervision passes, the
// service interval and SERVICE_CLEAR, on the manual clock.
#include "StatusFixture.h"

#include "platform/Clock.h"
#include "settings/VariableIds.h"
#include "status/Monitors.h"
#include "status/StatusModule.h"
#include "status/StatusOutputs.h"

#include <functional>

namespace status::test {
namespace {

// Runs the monitors against simulated time and checks the warning flags and the recorded message
// display. The two start-up notice tests call StartStatus and then just wait for the result; the
// others call StatusMonitorPass or ServiceIntervalCheck themselves, so that passes can be counted.
// Readings and calibration results come in through MonitorHooks. Many of those lambdas refer to
// locals of the test, so the hooks are emptied before the test ends. Supervision of readings needs
// a notice that has been raised and withdrawn, which PassTheNotice provides.
class Monitors : public StatusTest {
protected:
    // Waits (instrument time) until `done` holds or `limitMs` has passed.
    static bool WaitFor(const std::function<bool()>& done, uint64_t limitMs) {
        const uint64_t end = platform::MonotonicMs() + limitMs;
        // The condition is tested before the deadline, so it still counts if it comes true during
        // the sleep that oversteps the limit.
        while (!done()) {
            if (platform::MonotonicMs() > end) return false;
            platform::SleepMs(500);
        }
        return true;
    }
    // Raises the notice and lets its minute pass, so that the supervision
    // checks of the next pass run.
    void PassTheNotice() {
        RaiseSystemReset();
        // One second more than the minute, so that the single pass below finds the notice due.
        platform::SleepMs(61000);
        StatusMonitorPass();
        ASSERT_FALSE(Flag(Warning::SysReset).IsActive());
    }
};

TEST_F(Monitors, SystemResetIsWithdrawnAboutAMinuteAfterItWasRaised) {
    InitMonitors();
    StartStatus();
    // The minute has to count from the raising of the notice. Counted from StartStatus, it would
    // be over already and the check 50 seconds after raising would fail.
    platform::SleepMs(90000); // a slow boot between step 16 and the end
    RaiseStartupNotice();
    ASSERT_TRUE(Flag(Warning::SysReset).IsActive());
    EXPECT_TRUE(Shown(Warning::SysReset));
    platform::SleepMs(50000);
    EXPECT_TRUE(Flag(Warning::SysReset).IsActive());
    // The message is withdrawn just after the flag, outside the flags' lock.
    EXPECT_TRUE(WaitFor(
        [&] { return !Flag(Warning::SysReset).IsActive() && !Shown(Warning::SysReset); }, 30000));
}

TEST_F(Monitors, LatchedSystemResetStaysShownUntilCleared) {
    Var<settings::BooleanVariable>(settings::varid::kLatchWarnings).SetBool(true);
    InitMonitors();
    StartStatus();
    RaiseStartupNotice();
    EXPECT_TRUE(WaitFor([&] { return !Flag(Warning::SysReset).IsActive(); }, 80000));
    // With latching on, flag and message part ways: the flag drops after its minute but the
    // message stays on display.
    EXPECT_TRUE(Shown(Warning::SysReset));
}

TEST_F(Monitors, OutOfBandReadingsWarnAfterThreePassesAndAgainAfterAClear) {
    float box = 60.0f, regulator = 50.0f; // bands 5..45 C and 15..35 PSIG
    MonitorHooks hooks;
    // The comma expression stores the reading in `v` and then returns true.
    hooks.boxTemperature = [&](float& v) { return v = box, true; };
    hooks.regulatorPressure = [&](float& v) { return v = regulator, true; };
    SetMonitorHooks(hooks);
    // A disabled flag ignores reports, so it must be enabled before the passes are counted.
    Flag(Warning::RegPress).SetEnabled(true);
    PassTheNotice(); // the pass that withdraws the notice supervises already
    for (int pass = 2; pass <= 3; ++pass) {
        // Checked ahead of each pass, so the flag is seen inactive after one and after two passes;
        // the third activates it.
        EXPECT_FALSE(Flag(Warning::BoxTemp).IsActive()) << pass;
        StatusMonitorPass();
    }
    EXPECT_TRUE(Flag(Warning::BoxTemp).IsActive());
    EXPECT_TRUE(Flag(Warning::RegPress).IsActive());

    Flag(Warning::BoxTemp).SetCondition(false); // what clearing the message does
    // The box is still at 60, but the false report ended the run, so three new passes are needed.
    StatusMonitorPass();
    StatusMonitorPass();
    EXPECT_FALSE(Flag(Warning::BoxTemp).IsActive());
    StatusMonitorPass();
    EXPECT_TRUE(Flag(Warning::BoxTemp).IsActive());
    // One display per activation; passes that find the flag already active don't show the message
    // again.
    EXPECT_EQ(ShowCount(Warning::BoxTemp), 2);

    AppStatusFlag diagnostic(0, true, 1, nullptr);
    SetDiagnosticFlag(&diagnostic);
    diagnostic.SetCondition(true);
    // The regulator still reads 50, outside its band, yet one pass with the diagnostic flag active
    // withdraws the warning.
    StatusMonitorPass();
    EXPECT_FALSE(Flag(Warning::RegPress).IsActive());
    // `diagnostic` is a local, so the monitors must let go of it before it is destroyed.
    SetDiagnosticFlag(nullptr);
    SetMonitorHooks({});
}

TEST_F(Monitors, NoSupervisionBeforeTheNoticeHasPassed) {
    MonitorHooks hooks;
    hooks.boxTemperature = [](float& v) { return v = 60.0f, true; };
    SetMonitorHooks(hooks);
    // Five passes are more than the three a warning takes, so only the missing notice can be
    // holding it back.
    for (int pass = 0; pass < 5; ++pass)
        StatusMonitorPass();
    EXPECT_FALSE(Flag(Warning::BoxTemp).IsActive());
    SetMonitorHooks({});
}

TEST_F(Monitors, AnalogCalibrationIsRetriedEveryTwoMinutes) {
    bool calibrated = false, succeeds = false;
    int attempts = 0;
    MonitorHooks hooks;
    hooks.inputsCalibrated = [&] { return calibrated; };
    hooks.outputsCalibrated = [] { return true; };
    // Counts the attempt, then stores and returns its outcome, so a success also shows in
    // `inputsCalibrated` on later passes.
    hooks.calibrateInputs = [&] { return ++attempts, calibrated = succeeds; };
    SetMonitorHooks(hooks);
    InitMonitors(); // starts the calibration stopwatch
    StatusMonitorPass();
    // The stopwatch has only just started, so the first pass makes no attempt.
    EXPECT_EQ(attempts, 0);
    platform::SleepMs(121000);
    StatusMonitorPass();
    EXPECT_EQ(attempts, 1);
    // A single failed attempt is enough to raise this warning, and the next success withdraws it.
    EXPECT_TRUE(Flag(Warning::AnalogCal).IsActive());
    succeeds = true;
    platform::SleepMs(121000);
    StatusMonitorPass();
    EXPECT_EQ(attempts, 2);
    EXPECT_FALSE(Flag(Warning::AnalogCal).IsActive());
    SetMonitorHooks({});
}

// The output calibration drives the outputs: while gas flows it waits, and
// so does the warning; the first pass in standby runs it.
TEST_F(Monitors, OutputCalibrationWaitsForStandby) {
    bool flowing = true;
    int attempts = 0;
    MonitorHooks hooks;
    hooks.inputsCalibrated = [] { return true; };
    hooks.outputsCalibrated = [] { return false; };
    hooks.calibrateOutputs = [&] { return ++attempts, false; };
    hooks.outputsBusy = [&] { return flowing; };
    SetMonitorHooks(hooks);
    InitMonitors();
    platform::SleepMs(121000);
    StatusMonitorPass();
    EXPECT_EQ(attempts, 0);
    EXPECT_FALSE(Flag(Warning::AnalogCal).IsActive());
    flowing = false;
    // Being held back must not restart the two minutes: the attempt is due on the first pass after
    // the outputs come free.
    platform::SleepMs(10000); // the next pass, not two minutes later
    StatusMonitorPass();
    EXPECT_EQ(attempts, 1);
    EXPECT_TRUE(Flag(Warning::AnalogCal).IsActive());
    SetMonitorHooks({});
}

TEST_F(Monitors, ServiceIntervalZeroNeverWarns) {
    auto& interval = Var<settings::FloatVariable>(settings::varid::kSvcInterval);
    auto& since = Var<settings::FloatVariable>(settings::varid::kTimeSinceSvc);
    ASSERT_TRUE(interval.SetFloat(0.0f));
    // Far beyond any usual interval, so only the zero can keep the warning away.
    ASSERT_TRUE(since.SetFloat(500000.0f));
    ServiceIntervalCheck();
    EXPECT_FALSE(Flag(Warning::SysService).IsActive());
    ASSERT_TRUE(interval.SetFloat(100.0f));
    ASSERT_TRUE(since.SetFloat(99.9f));
    ServiceIntervalCheck();
    EXPECT_FALSE(Flag(Warning::SysService).IsActive());
    // Six minutes are 0.1 hours, which takes 99.9 to 100.0: the warning comes when the hours reach
    // the interval, not only once they exceed it.
    AddServiceMinutes(6.0f);
    ServiceIntervalCheck();
    EXPECT_TRUE(Flag(Warning::SysService).IsActive());
    EXPECT_TRUE(Shown(Warning::SysService));
}

TEST_F(Monitors, ServiceMinutesAddToServiceAndPowerHours) {
    auto& since = Var<settings::FloatVariable>(settings::varid::kTimeSinceSvc);
    auto& power = Var<settings::FloatVariable>(settings::varid::kPwrTime);
    // The starting values are read rather than assumed; 30 minutes must then add 0.5 hours to
    // each.
    const float s0 = since.Value(), p0 = power.Value();
    AddServiceMinutes(30.0f);
    EXPECT_FLOAT_EQ(since.Value(), s0 + 0.5f);
    EXPECT_FLOAT_EQ(power.Value(), p0 + 0.5f);
}

TEST_F(Monitors, ServiceClearWithdrawsTheWarningAndResetsTheHours) {
    auto& since = Var<settings::FloatVariable>(settings::varid::kTimeSinceSvc);
    auto& clear = Var<settings::BooleanVariable>(settings::varid::kServiceClear);
    ASSERT_TRUE(since.SetFloat(1234.0f));
    Flag(Warning::SysService).SetCondition(true);
    // Everything happens before SetBool returns, without a monitor pass. The variable works like a
    // push button and is false again afterwards.
    clear.SetBool(true);
    EXPECT_FALSE(Flag(Warning::SysService).IsActive());
    EXPECT_FALSE(Shown(Warning::SysService));
    EXPECT_EQ(since.Value(), since.Low());
    EXPECT_FALSE(clear.Value());
}

} // namespace
} // namespace status::test
