// Group requests as the actions make them: how a flow is shared out, the
// drive voltages it gives, the measured flows, flow correction, the flow
// warning, and the requests that cannot be turned into drives.
#include "FlowFixture.h"

#include <cmath>
#include <limits>

namespace flowtest {
namespace {

using flow::MFController;
using flow::MFControllerList;
namespace group = flow::group;
using status::Warning;

using FlowRequests = FlowTest;

TEST_F(FlowRequests, AGroupRequestGoesToTheSmallestControllerThatCarriesIt) {
    // DIL1 carries up to 10 LPM and CAL1 up to 0.1 LPM. With both allowed, 0.05 fits CAL1 and 5.0
    // needs only DIL1; 10.05 fills DIL1 and leaves 0.05 to CAL1, while 10.2 fills both and is
    // still 0.1 short.
    const struct {
        const char* what;
        uint16_t mask;
        float lpm;
        float dil1, cal1; // set-points; 0 = off
        // 0x04 is expected where the request exceeds the capacity or is zero. A flow below 10 % of
        // the range raises the warning without it, and the controller still runs: 0.005 is 5 % of
        // CAL1's 0.1 LPM.
        uint32_t flowStatus;
        bool flowWarning;
    } cases[] = {
        {"diluent in range", group::kDiluent, 5.0f, 5.0f, 0, 0, false},
        {"diluent beyond its capacity", group::kDiluent, 12.0f, 10.0f, 0, 0x04, true},
        {"source below 10 % of its range", group::kSource, 0.005f, 0, 0.005f, 0, true},
        {"nothing asked", group::kDiluent, 0.0f, 0, 0, 0x04, true},
        {"every controller, small", group::kAll, 0.05f, 0, 0.05f, 0, false},
        {"every controller, large", group::kAll, 5.0f, 5.0f, 0, 0, false},
        {"every controller, both needed", group::kAll, 10.05f, 10.0f, 0.05f, 0, false},
        {"every controller, beyond both", group::kAll, 10.2f, 10.0f, 0.1f, 0x04, true},
        {"DIL1 alone", group::kDil1, 2.0f, 2.0f, 0, 0, false},
        {"CAL1 alone", group::kCal1, 0.02f, 0, 0.02f, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A request leaves controllers outside its mask as they were, so without this the CAL1
        // flow of "beyond both" would still be on in "DIL1 alone".
        List().Off(group::kAll);
        List().RequestFlow(c.mask, c.lpm);
        EXPECT_NEAR(Dil1().SetPoint(), c.dil1, 1e-6f);
        EXPECT_EQ(Dil1().IsOn(), c.dil1 != 0);
        EXPECT_NEAR(Cal1().SetPoint(), c.cal1, 1e-6f);
        EXPECT_EQ(Cal1().IsOn(), c.cal1 != 0);
        EXPECT_EQ(List().FlowStatus(), c.flowStatus);
        EXPECT_EQ(WarningActive(Warning::MfcFlow), c.flowWarning);
        EXPECT_FLOAT_EQ(List().SetPoint(c.mask), c.dil1 + c.cal1);
    }
}

// 400 PPB NO from a 50 PPM cylinder at 5.0 LPM: 0.04 LPM of source gas and
// 4.96 LPM of diluent, through the default tables of 0 to 5000 mV.
TEST_F(FlowRequests, TheGenerationExampleDrivesBothControllersThroughTheirTables) {
    // On the default tables 4.96 of 10 LPM is 0.496 * 5000 = 2480 mV, and 0.04 of 0.1 LPM is 0.4 *
    // 5000 = 2000 mV.
    List().RequestFlow(group::kDiluent, 4.96f);
    List().RequestFlow(group::kSource, 0.04f);
    EXPECT_EQ(Drive(1), "MFC_DRIVE_1=2480.0 MV");
    EXPECT_EQ(Drive(2), "MFC_DRIVE_2=2000.0 MV");
    EXPECT_FALSE(WarningActive(Warning::MfcFlow));

    // Feeding each drive voltage back as the flow signal makes the measured flow equal the
    // request. The signals reach the controllers through the analog input task, so one pass is run
    // by hand before the flows are checked.
    SetFlowSignalMv(1, 2480.0f);
    SetFlowSignalMv(2, 2000.0f);
    io::map::Map()->GetAnalogInputTask().Pass();
    EXPECT_NEAR(List().MeasuredFlow(group::kDiluent), 4.96f, 1e-4f);
    EXPECT_NEAR(List().MeasuredFlow(group::kSource), 0.04f, 1e-6f);
    EXPECT_EQ(Dil1().Describe(0).Str(), "DIL1 F=4.960/4.960,P=25.00");
    EXPECT_EQ(Cal1().Describe(0).Str(), "CAL1 F=0.0400/0.0400,P=25.00");

    // The slope and offset correct both ways; the sensor offset the signal.
    Dil1().SetSlope(0.5f);
    Dil1().SetOffset(1.0f);
    List().RequestFlow(group::kDiluent, 3.0f);
    EXPECT_EQ(Drive(1), "MFC_DRIVE_1=2000.0 MV"); // (3 - 1) / 0.5 = 4 LPM
    // The signal is still 2480 mV; less 480 it is 2000 mV, which the table reads as 4 LPM, and
    // slope and offset turn that into the 3 LPM requested.
    Dil1().SetSensorOffsetMv(480.0f);
    EXPECT_NEAR(List().MeasuredFlow(group::kDiluent), 4.0f * 0.5f + 1.0f, 1e-4f);

    List().Off(group::kAll);
    EXPECT_EQ(Drive(1), "MFC_DRIVE_1=0.0 MV");
    EXPECT_EQ(Drive(2), "MFC_DRIVE_2=0.0 MV");
    EXPECT_EQ(List().MeasuredFlow(group::kAll), 0.0f); // only controllers that are on count
    EXPECT_EQ(Dil1().Describe(0).Str(), "DIL1 F=OFF, P=25.00 PSIG");
}

TEST_F(FlowRequests, GroupSumsAndPrecisions) {
    // The controllers fetch pressures through the fixture's lambdas at each call, so setting them
    // after SetUp is enough. A group's pressure is the sum over its members, 20.5 + 30.25, whereas
    // its precision is the largest among them.
    pressure[0] = 20.5f;
    pressure[1] = 30.25f;
    EXPECT_FLOAT_EQ(List().Capacity(group::kAll), 10.1f);
    EXPECT_FLOAT_EQ(List().Capacity(group::kSource), 0.1f);
    EXPECT_FLOAT_EQ(List().Pressure(group::kDil1), 20.5f);
    EXPECT_FLOAT_EQ(List().Pressure(group::kAll), 50.75f);
    EXPECT_EQ(List().Precision(group::kDiluent), 3);
    EXPECT_EQ(List().Precision(group::kSource), 4);
    EXPECT_EQ(List().Precision(group::kAll), 4);
    // A mask selects a controller only if all its bits are in the group flags: 5 & 3 is 1 and 6 &
    // 3 is 2, so neither matches and the empty group answers 3.
    EXPECT_EQ(List().Precision(3), 3); // no controller is in both groups
    EXPECT_EQ(Dil1().MenuText(0).Str(), "DIL1:10.000 LPM");
    EXPECT_EQ(Cal1().MenuText(0).Str(), "CAL1:0.1000 LPM");
}

TEST_F(FlowRequests, FlowCorrectionDividesTheRequestAndMultipliesTheMeasurement) {
    Rebuild(flow::kFactoryFlowCorrection);
    // The option adds 4096 to CAL1's usual flags of 6; DIL1 keeps its 5, so only the source flow
    // is corrected.
    EXPECT_EQ(Cal1().GroupFlags(), 4102);
    EXPECT_EQ(Dil1().GroupFlags(), 5);
    flowFactor = 0.5f;
    List().RequestFlow(group::kSource, 0.05f);
    // The set-point stays as requested; only the table sees 0.05 / 0.5 = 0.1 LPM. On the way back,
    // 5000 mV reads as 0.1 LPM and times 0.5 gives 0.05 again.
    EXPECT_FLOAT_EQ(Cal1().SetPoint(), 0.05f);
    EXPECT_EQ(Drive(2), "MFC_DRIVE_2=5000.0 MV"); // the table at 0.1 LPM
    SetFlowSignalMv(2, 5000.0f);
    io::map::Map()->GetAnalogInputTask().Pass();
    EXPECT_NEAR(List().MeasuredFlow(group::kSource), 0.05f, 1e-6f);
    // Without the option the factor is not used.
    Rebuild(0);
    // flowFactor is still 0.5 here, since Rebuild does not reset it, yet the drive is that of 0.05
    // LPM uncorrected.
    List().RequestFlow(group::kSource, 0.05f);
    EXPECT_EQ(Drive(2), "MFC_DRIVE_2=2500.0 MV");
}

// Every way a request can fail to become a drive: both controllers stay
// shut, the flow warning rises and no value is infinite.
TEST_F(FlowRequests, ARequestThatCannotBeComputedShutsBothControllers) {
    const float inf = std::numeric_limits<float>::infinity();
    // Each case spoils one controller or one flow, and both controllers must shut. For the tiny
    // slope, 4.96 / 1e-38 is 4.96e38, above the largest float of about 3.4e38, so the quotient
    // becomes infinite.
    const struct {
        const char* what;
        std::function<void(FlowTest&)> arrange;
        float dil, cal;
    } cases[] = {
        {"zero slope on DIL1", [](FlowTest& t) { t.List().Find(flow::kDil1Code)->SetSlope(0); },
         4.96f, 0.04f},
        {"zero slope on CAL1", [](FlowTest& t) { t.List().Find(flow::kCal1Code)->SetSlope(0); },
         4.96f, 0.04f},
        {"a slope so small the quotient overflows",
         [](FlowTest& t) { t.List().Find(flow::kDil1Code)->SetSlope(1e-38f); }, 4.96f, 0.04f},
        {"zero flow factor with flow correction",
         [](FlowTest& t) {
             // The option is fixed when the controllers are built, so this case builds them again;
             // the factor is read at each request and can be set afterwards.
             t.Rebuild(flow::kFactoryFlowCorrection);
             t.flowFactor = 0.0f;
         },
         4.96f, 0.04f},
        {"source flow not a number", [](FlowTest&) {}, 5.0f, NAN},
        {"diluent flow not a number", [](FlowTest&) {}, NAN, 0.0f},
        {"source flow infinite", [](FlowTest&) {}, 4.0f, inf},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Slopes set by the previous case were not stored, so new controllers start from the
        // defaults; the factor belongs to the fixture and is reset separately.
        Rebuild(0);
        flowFactor = 1.0f;
        c.arrange(*this);
        // Both orders in which an action may ask.
        for (bool dilutentFirst : {true, false}) {
            // With the good flow first, the failing request has to shut a controller that is
            // already open. With the failing one first, the failure has to be remembered so that
            // the good request does not open its controller. The second order starts from the
            // state the first one left.
            if (dilutentFirst) {
                List().RequestFlow(group::kDiluent, c.dil);
                List().RequestFlow(group::kSource, c.cal);
            } else {
                List().RequestFlow(group::kSource, c.cal);
                List().RequestFlow(group::kDiluent, c.dil);
            }
            EXPECT_EQ(Drive(1), "MFC_DRIVE_1=0.0 MV");
            EXPECT_EQ(Drive(2), "MFC_DRIVE_2=0.0 MV");
            EXPECT_FALSE(Dil1().IsOn());
            EXPECT_FALSE(Cal1().IsOn());
            EXPECT_TRUE(WarningActive(Warning::MfcFlow));
            EXPECT_FALSE(std::isinf(List().MeasuredFlow(group::kAll)));
            // The group sum skips controllers that are off, so DIL1 is also asked directly.
            EXPECT_FALSE(std::isinf(Dil1().MeasuredFlow(flowFactor)));
        }
    }
}

TEST_F(FlowRequests, AFaultyControllerDoesNotStopZeroAirOnceItIsNotAskedFor) {
    Cal1().SetSlope(0);
    List().RequestFlow(group::kDiluent, 4.96f);
    List().RequestFlow(group::kSource, 0.04f);
    // DIL1's own slope is good; it is shut because the source request failed.
    EXPECT_FALSE(Dil1().IsOn());
    // Zero air: no source gas, the diluent alone.
    List().RequestFlow(group::kSource, 0.0f);
    // The zero source request has to come first: it withdraws the failed one, which would
    // otherwise keep DIL1 shut.
    List().RequestFlow(group::kDiluent, 5.0f);
    EXPECT_EQ(Drive(1), "MFC_DRIVE_1=2500.0 MV");
    EXPECT_EQ(Drive(2), "MFC_DRIVE_2=0.0 MV");
}

TEST_F(FlowRequests, AnInvalidTableShutsItsControllerWithTheTableDefault) {
    io::LITable broken = Dil1().Table();
    // In the default table point 2 is at 1.0 LPM and point 3 at 1.5, so a zero at point 3 breaks
    // the ascending order.
    broken.SetY(3, 0.0f); // y falls back: no longer ascending
    ASSERT_FALSE(broken.Validate());
    Dil1().SetTable(broken);
    List().RequestFlow(group::kDiluent, 5.0f);
    // Unlike a request that cannot be computed, a bad table leaves the controller on, with its
    // drive at 0 mV.
    EXPECT_TRUE(Dil1().IsOn());
    EXPECT_EQ(Drive(1), "MFC_DRIVE_1=0.0 MV");
}

TEST_F(FlowRequests, FullScaleDrivesTheFullDriveAndClearsTheRangeBit) {
    // 0.001 LPM is 1 % of CAL1's range, which sets the range bit that FullScale has to clear.
    List().RequestFlow(group::kSource, 0.001f);
    ASSERT_TRUE(Cal1().Status() & MFController::kSetPointRange);
    List().FullScale(group::kAll);
    EXPECT_EQ(Drive(1), "MFC_DRIVE_1=5000.0 MV");
    EXPECT_EQ(Drive(2), "MFC_DRIVE_2=5000.0 MV");
    EXPECT_FALSE(Cal1().Status() & MFController::kSetPointRange);
    EXPECT_FLOAT_EQ(List().SetPoint(group::kAll), 10.1f);
}

TEST_F(FlowRequests, ANewRangeRebuildsTheDefaultTable) {
    Dil1().SetFullScaleLpm(20.0f);
    const io::LITable t = Dil1().Table();
    // Checked first because the lines below index up to point 20. The 21 points make 20 equal
    // steps, so point 10 lies at half of 5000 mV.
    ASSERT_EQ(t.Count(), 21);
    EXPECT_FLOAT_EQ(t.XAt(10), 2500.0f);
    EXPECT_FLOAT_EQ(t.YAt(20), 20.0f);
    EXPECT_EQ(t.PrimaryName().Str(), "MV_TO_MFC_LPM_DIL1");
    List().RequestFlow(group::kDiluent, 5.0f);
    // 5 of 20 LPM is a quarter of the drive; on the former 10 LPM range it was 2500 mV.
    EXPECT_EQ(Drive(1), "MFC_DRIVE_1=1250.0 MV");
}

} // namespace
} // namespace flowtest
