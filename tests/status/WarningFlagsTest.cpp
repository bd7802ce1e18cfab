// The warning flags: how they are created, what their handlers show and
// which status outputs they drive.
#include "StatusFixture.h"

#include "settings/VariableIds.h"
#include "status/StatusOutputs.h"

namespace status::test {
namespace {

using WarningFlags = StatusTest;

TEST_F(WarningFlags, CreatedWithTheirThresholdsEnableStatesAndIds) {
    const struct {
        Warning w;
        int threshold; // 0: no flag
        bool enabled;
        uint16_t id; // 0: not fixed here
    } rows[] = {
        {Warning::SysService, 1, true, 0},     {Warning::DryerService, 0, false, 0},
        {Warning::SysReset, 1, true, 27726},   {Warning::DataInit, 0, false, 0},
        {Warning::ConfigInit, 0, false, 0},    {Warning::PhotoLampTemp, 3, false, 0},
        {Warning::O3GenTemp, 3, false, 0},     {Warning::PermTemp1, 3, false, 0},
        {Warning::PhotoRef, 3, false, 0},      {Warning::LampStabil, 1, false, 0},
        {Warning::O3GenRef, 3, false, 0},      {Warning::RegPress, 3, false, 0},
        {Warning::MfcPress, 1, true, 0},       {Warning::MfcFlow, 1, true, 0},
        {Warning::MfcCal, 1, true, 0},         {Warning::MfcComm, 1, true, 0},
        {Warning::O3Pump, 0, false, 0},        {Warning::Output, 0, false, 0},
        {Warning::BoxTemp, 3, true, 18716},    {Warning::RearBoard, 1, true, 25919},
        {Warning::RelayBoard, 3, true, 26942}, {Warning::ValveBoard, 1, true, 60546},
        {Warning::LampDriver, 3, true, 3530},  {Warning::FrontPanel, 3, true, 47206},
        {Warning::AnalogCal, 1, true, 15743},
    };
    // The row count must equal kWarningCount, so adding a warning without a row here stops the
    // test before the loop.
    ASSERT_EQ(std::size(rows), static_cast<size_t>(kWarningCount));
    for (const auto& r : rows) {
        SCOPED_TRACE(InfoOf(r.w).name);
        AppStatusFlag* f = WarningFlag(r.w);
        // A threshold of 0 stands for a warning without a flag object. WarningFlag must return
        // null for it, and the row's other columns are not looked at.
        if (r.threshold == 0) {
            EXPECT_EQ(f, nullptr);
            continue;
        }
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->Threshold(), r.threshold);
        EXPECT_EQ(f->IsEnabled(), r.enabled);
        if (r.id) {
            EXPECT_EQ(f->Id(), r.id);
        }
        EXPECT_EQ(f->PrimaryName(), InfoOf(r.w).name);
    }
    // An id of 0 in the table means the id is not compared, so the expectation that SysService has
    // id 0 needs its own line.
    EXPECT_EQ(Flag(Warning::SysService).Id(), 0);
}

TEST_F(WarningFlags, ActiveShowsTheMessageInactiveLeavesItToTheOperator) {
    for (Warning w : {Warning::BoxTemp, Warning::MfcFlow, Warning::AnalogCal}) {
        SCOPED_TRACE(InfoOf(w).name);
        AppStatusFlag& f = Flag(w);
        // The condition is raised as often as the threshold asks: three times for BoxTemp, once
        // for MfcFlow and AnalogCal.
        for (int i = 0; i < f.Threshold(); ++i)
            f.SetCondition(true);
        EXPECT_TRUE(Shown(w));
        // Clearing the condition must not take the message down, so Shown is still expected to be
        // true afterwards.
        f.SetCondition(false);
        EXPECT_TRUE(Shown(w));
    }
}

TEST_F(WarningFlags, ServiceAndResetWithdrawTheirMessagesUnlessLatched) {
    Flag(Warning::SysService).SetCondition(true);
    Flag(Warning::SysService).SetCondition(false);
    EXPECT_FALSE(Shown(Warning::SysService));
    // Withdrawing the message must not count as showing it again: one set and one clear give a
    // count of 1.
    EXPECT_EQ(ShowCount(Warning::SysService), 1);

    Flag(Warning::SysReset).SetCondition(true);
    Flag(Warning::SysReset).SetCondition(false);
    EXPECT_FALSE(Shown(Warning::SysReset));

    // From here on the same set and clear must leave the message up. The variable is set after the
    // two unlatched cases, because it would change their outcome.
    Var<settings::BooleanVariable>(settings::varid::kLatchWarnings).SetBool(true);
    Flag(Warning::SysReset).SetCondition(true);
    Flag(Warning::SysReset).SetCondition(false);
    EXPECT_TRUE(Shown(Warning::SysReset));
}

TEST_F(WarningFlags, StatusOutputsFollowTheirFlags) {
    const struct {
        Warning w;
        // These are the output states expected while the warning is active. LampStabil is the one
        // row that leaves SystemOk on.
        bool systemOk, temp, press;
    } rows[] = {
        {Warning::BoxTemp, false, true, false},     {Warning::PermTemp1, false, true, false},
        {Warning::RegPress, false, false, true},    {Warning::MfcPress, false, false, true},
        {Warning::MfcComm, false, false, false},    {Warning::SysReset, false, false, false},
        {Warning::FrontPanel, false, false, false}, {Warning::LampStabil, true, false, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(InfoOf(r.w).name);
        AppStatusFlag& f = Flag(r.w);
        // PermTemp1, RegPress and LampStabil are created disabled, so the flag is enabled first to
        // treat the rows alike.
        f.SetEnabled(true);
        // Latching activates the flag in one call, whatever its threshold; BoxTemp would otherwise
        // need three raised conditions.
        f.Latch();
        EXPECT_EQ(OutputState(Output::SystemOk), r.systemOk);
        EXPECT_EQ(OutputState(Output::TempAlarm), r.temp);
        EXPECT_EQ(OutputState(Output::PressAlarm), r.press);
        // Clearing also prepares the next row, because the rows share one fixture. If PermTemp1
        // stayed active, TempAlarm would still be on in the RegPress row, which expects it off.
        f.SetCondition(false);
        EXPECT_TRUE(OutputState(Output::SystemOk));
        EXPECT_FALSE(OutputState(Output::TempAlarm));
        EXPECT_FALSE(OutputState(Output::PressAlarm));
    }
}

TEST_F(WarningFlags, DiagnosticAndMaintenanceFlagsDriveTheDiagOutput) {
    AppStatusFlag diag(0, true, 1, [](AppStatusFlag&) {
        UpdateOutput(Output::DiagMode);
        UpdateOutput(Output::SystemOk);
    });
    AppStatusFlag maint(0, true, 1, [](AppStatusFlag&) { UpdateOutput(Output::DiagMode); });
    // The flags are registered before their conditions change, because their handlers recompute
    // the outputs from whatever is registered at that moment.
    SetDiagnosticFlag(&diag);
    SetMaintenanceFlags(&maint, nullptr);
    diag.SetCondition(true);
    EXPECT_TRUE(OutputState(Output::DiagMode));
    EXPECT_FALSE(OutputState(Output::SystemOk));
    diag.SetCondition(false);
    EXPECT_FALSE(OutputState(Output::DiagMode));
    // The diagnostic flag is already clear, so DiagMode can now come on through the maintenance
    // flag alone.
    maint.SetCondition(true);
    EXPECT_TRUE(OutputState(Output::DiagMode));
    // Both flags are locals of this test. Their pointers are withdrawn before they are destroyed,
    // so that no later output update reaches a dead object.
    SetDiagnosticFlag(nullptr);
    SetMaintenanceFlags(nullptr, nullptr);
}

TEST_F(WarningFlags, PressureWarningsStopGenerationAndControllerWarningsClearTheirBits) {
    int standby = 0;
    std::vector<Warning> cleared;
    WarningHooks hooks;
    hooks.standbyIfFlowing = [&] { ++standby; };
    hooks.clearControllerWarnings = [&](Warning w) { cleared.push_back(w); };
    SetWarningHooks(hooks);

    Flag(Warning::RegPress).SetEnabled(true);
    // RegPress is created disabled with a threshold of 3, so it is enabled and latched, while
    // MfcPress needs one raised condition. Each asks for standby once, which makes 2.
    Flag(Warning::RegPress).Latch();
    Flag(Warning::MfcPress).SetCondition(true);
    EXPECT_EQ(standby, 2);
    // A flow warning must not ask for standby, so the count stays at 2.
    Flag(Warning::MfcFlow).SetCondition(true);
    EXPECT_EQ(standby, 2);
    for (Warning w : {Warning::MfcPress, Warning::MfcFlow, Warning::RegPress})
        Flag(w).SetCondition(false);
    // RegPress is cleared as well but must not reach the hook. Comparing the whole vector also
    // fixes the order and rules out calls made while the flags were being raised.
    EXPECT_EQ(cleared, (std::vector<Warning>{Warning::MfcPress, Warning::MfcFlow}));
}

} // namespace
} // namespace status::test
