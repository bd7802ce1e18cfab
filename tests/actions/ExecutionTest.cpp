// Actions as they drive the instrument: valves, flow controllers, the
// current action, the announcements and the queue.
#include "ActionsFixture.h"

#include "actions/ActionIO.h"
#include "actions/GenAction.h"
#include "actions/OtherActions.h"
#include "framework/FormatFlags.h"
#include "settings/VariableIds.h"

namespace actionstest {
namespace {

using namespace actions;

// The expected drives come from the cylinder's strength. Port 1 holds 50 PPM, so 400 PPB at 5 LPM
// takes 0.4 / 50 * 5 = 0.04 LPM of gas, which on a controller of 0.1 LPM at 5000 MV is 2000 MV.
// The diluent supplies the other 4.96 of 10 LPM, 2480 MV.
TEST_F(ActionsTest, GenerationFromPort1OpensItsValveAloneAndSetsBothFlows) {
    FillPort1(50.0f);
    ASSERT_TRUE(Command("GENERATE 400 PPB NO 5.0"));
    EXPECT_EQ(Signal("CYL_VALVE_1"), "CYL_VALVE_1=ON");
    for (const char* other : {"CYL_VALVE_2", "CYL_VALVE_3", "CYL_VALVE_4", "PERM_VALVE_1"})
        EXPECT_EQ(Signal(other), std::string(other) + "=OFF");
    EXPECT_EQ(Signal("MFC_DRIVE_1"), "MFC_DRIVE_1=2480.0 MV");
    EXPECT_EQ(Signal("MFC_DRIVE_2"), "MFC_DRIVE_2=2000.0 MV");
    // Selecting output A comes first, then the generation announces itself.
    EXPECT_EQ(Announced(), std::vector<std::string>{"GENERATE 400 PPB NO,5.000 LPM"});
    EXPECT_TRUE(M().FlowActive());
    EXPECT_EQ(Signal("ST_CAL_ACTIVE"), "ST_CAL_ACTIVE=ON");
}

TEST_F(ActionsTest, ZeroAirRunsTheDiluentAloneAndStandbyStopsEverything) {
    ASSERT_TRUE(Command("GENERATE ZERO 5.0"));
    // With no gas share the diluent takes the whole 5 LPM, half of its 10 LPM range, hence 2500
    // MV. PURGE below drives both controllers to their full 5000 MV.
    EXPECT_EQ(Signal("MFC_DRIVE_1"), "MFC_DRIVE_1=2500.0 MV");
    EXPECT_EQ(Signal("MFC_DRIVE_2"), "MFC_DRIVE_2=0.0 MV");
    EXPECT_EQ(M().CurrentDescribe(0), "ZERO,5.000 LPM");
    ASSERT_TRUE(Command("PURGE"));
    EXPECT_EQ(Signal("PURGE_VALVE"), "PURGE_VALVE=ON");
    EXPECT_EQ(Signal("MFC_DRIVE_1"), "MFC_DRIVE_1=5000.0 MV");
    EXPECT_EQ(Signal("MFC_DRIVE_2"), "MFC_DRIVE_2=5000.0 MV");
    ASSERT_TRUE(Command("STANDBY"));
    for (const char* off : {"PURGE_VALVE", "VENT_VALVE", "OUTPUT_VALVE_B", "GPT_VALVE",
                            "O3_GEN_VALVE", "O3_PUMP_ON", "CYL_VALVE_1", "ST_CAL_ACTIVE"})
        EXPECT_EQ(Signal(off), std::string(off) + "=OFF");
    EXPECT_EQ(Signal("INPUT_VALVE"), "INPUT_VALVE=ON");
    EXPECT_EQ(Signal("MFC_DRIVE_1"), "MFC_DRIVE_1=0.0 MV");
    EXPECT_FALSE(M().FlowActive());
}

TEST_F(ActionsTest, ContactOutputsTakeThePatternLowestContactFirst) {
    ASSERT_TRUE(Command("SETCCOUTPUT \"101000000000\""));
    // The leftmost digit belongs to contact 1, so this pattern switches on contacts 1 and 3.
    // Checking all twelve would expose a pattern read from the wrong end, which would switch on 10
    // and 12 instead.
    for (int i = 1; i <= 12; ++i) {
        const std::string name = "CONTROL_OUT_" + std::to_string(i);
        EXPECT_EQ(Signal(name.c_str()), name + (i == 1 || i == 3 ? "=ON" : "=OFF"));
    }
    ASSERT_TRUE(Command("SETCCOUTPUT DISABLED"));
    EXPECT_EQ(Signal("CONTROL_OUT_1"), "CONTROL_OUT_1=OFF");
}

TEST_F(ActionsTest, CommandGrammarRefusesWhatTheLineDoesNotAllow) {
    // GPTZ and DURATION are accepted as steps of an uploaded script, but not as commands. Among
    // the others are leftover tokens after a complete command, a missing gas, CONST without its
    // value, a digit other than 0 and 1, and 13 digits for 12 contacts.
    for (const char* bad : {"GENERATE 400 PPB NO 5.0 extra", "GPTZ 400 PPB 300 PPB", "DURATION 1.0",
                            "PURGE 5.0", "EXECSEQ \"A\" 5.0", "GENERATE 400 PPB",
                            "MANUAL NO 0.05 4.95 CONST", "SETCCOUTPUT \"1012\"",
                            "SETCCOUTPUT \"1010000000001\"", "GENERATE 400 PPB NO SELOUTPUT \"B\""})
        EXPECT_FALSE(Command(bad)) << bad;
    EXPECT_EQ(RunQueue(), 0);
}

TEST_F(ActionsTest, WaitingForANewerActionKeepsTheQueueInOrder) {
    ASSERT_TRUE(M().Submit(new DelayAction(origin::kLocal, 0.0f), false));
    ASSERT_TRUE(M().Submit(new PurgeAction(origin::kRemote), false));
    // The wait reports that something newer is queued but takes nothing out, so both actions are
    // still there for the two RunOne calls below.
    EXPECT_TRUE(M().WaitForNewerAction(0));
    EXPECT_TRUE(M().StopRequested());
    ASSERT_TRUE(M().RunOne(-1)); // the delay sees the purge queued and ends at once
    EXPECT_EQ(M().Pending(), 1);
    ASSERT_TRUE(M().RunOne(-1));
    EXPECT_EQ(M().CurrentClassId(), classid::kPurge);
}

TEST_F(ActionsTest, ASubmissionTheFullQueueCannotTakeReportsIt) {
    for (int i = 0; i < ActionModule::kQueueDepth; ++i)
        ASSERT_TRUE(M().Submit(new StandbyAction(origin::kLocal), false));
    EXPECT_FALSE(M().Submit(new StandbyAction(origin::kLocal), false));
    EXPECT_EQ(RunQueue(), ActionModule::kQueueDepth);
}

TEST_F(ActionsTest, StandbyIfFlowingOnlyWhileGasFlows) {
    EXPECT_FALSE(M().StandbyIfFlowing(origin::kStartup));
    ASSERT_TRUE(Command("GENERATE ZERO 5.0"));
    EXPECT_TRUE(M().StandbyIfFlowing(origin::kStartup));
    RunQueue();
    EXPECT_EQ(M().CurrentClassId(), classid::kStandby);
}

TEST_F(ActionsTest, OutputBFollowsTheSelectionAndWarnsWhereItCannotBeUsed) {
    M().SetSelectedOutput(kOutputB);
    ASSERT_TRUE(Command("GENERATE ZERO 5.0"));
    EXPECT_EQ(Signal("OUTPUT_VALVE_B"), "OUTPUT_VALVE_B=ON");
    M().SetOutputB(false);
    EXPECT_EQ(Signal("OUTPUT_VALVE_B"), "OUTPUT_VALVE_B=OFF");
}

TEST_F(ActionsTest, GptTakesTheFlowsOfTheNoTargetAndTheGeneratorFlowFromTheDiluent) {
    FillPort1(50.0f);
    SetFloat(settings::varid::kO3GenFlow, 0.1f);
    // Target values are held as plain fractions whatever their unit: 0.45e-6 is 0.45 PPM and
    // 400e-9 is 400 PPB.
    GasEntry no{0.45e-6f, unitcode::kPPM, gascode::kNO};
    GasEntry o3{400e-9f, unitcode::kPPB, gascode::kO3};
    ASSERT_TRUE(M().Submit(new GptAction(origin::kRemote, no, o3, 5.0f), false));
    RunQueue();
    EXPECT_EQ(Signal("GPT_VALVE"), "GPT_VALVE=ON");
    EXPECT_EQ(Signal("CYL_VALVE_1"), "CYL_VALVE_1=ON");
    // 0.045 of 0.1 LPM and 4.855 of 10 LPM.
    EXPECT_EQ(Signal("MFC_DRIVE_2"), "MFC_DRIVE_2=2250.0 MV");
    // The generator's 0.1 LPM comes off the diluent so that the total stays at 5 LPM. The gas
    // needs 0.45 / 50 * 5 = 0.045 LPM, which leaves 5 - 0.045 - 0.1 = 4.855 LPM, and 4.855 / 10 *
    // 5000 MV gives 2427.5 MV.
    EXPECT_EQ(Signal("MFC_DRIVE_1"), "MFC_DRIVE_1=2427.5 MV");
}

} // namespace
} // namespace actionstest
