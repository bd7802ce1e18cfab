/*
 * Feeds reference and measure readings straight into the step suppression and checks its state
 * number, its counters and the concentrations it hands to its two callbacks. The time is an
 * argument of each sample, so no clock is involved. Readings must alternate, reference first.
 * Tests that judge a jump first call Settle, which brings the sequence to state 4 and empties both
 * result lists, so that what they then find comes from their own samples.
 */
#include "ozone/StepSuppression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ozone {
namespace {

// Counted from the RestartStartup(0) in SetUp; samples stamped 1000 fall inside that minute.
constexpr uint64_t kReady = 61000; // past the start-up minute

// The concentration here is just the measure reading, so what is published
// shows which readings were used.
class StepSuppressionTest : public ::testing::Test {
protected:
    // The two lists are declared before `steps`, whose callbacks write to them, so they exist
    // before it and outlive it.
    std::vector<float> published;
    std::vector<float> filtered;
    StepSuppression steps{
        [](float r, float m) { return std::isnan(r) ? NAN : m; },
        {[this](float c) { published.push_back(c); }, [this](float c) { filtered.push_back(c); }}};

    void SetUp() override { steps.RestartStartup(0); }
    // Reference/measure pairs at a steady level, ending in state 4.
    void Settle(float ref, float meas) {
        // Three pairs are enough to reach state 4 from a fresh start and also from the state a
        // discarded spike leaves behind.
        for (int i = 0; i < 3; ++i) {
            steps.AddSample(ref, true, kReady);
            steps.AddSample(meas, false, kReady);
        }
        ASSERT_EQ(steps.State(), 4);
        published.clear();
        filtered.clear();
    }
};

TEST_F(StepSuppressionTest, ReferenceJumpDropsThePairWithoutPublishing) {
    Settle(4000.0f, 3600.0f);
    steps.AddSample(4100.0f, true, kReady); // 2.5 % >= 0.02 %
    EXPECT_EQ(steps.State(), 1);
    // The 3600 of the settled pair is not published at once: in the spike test below it comes out
    // during the next pair. Here the jump drops it, so nothing appears at all.
    EXPECT_TRUE(published.empty());
    EXPECT_EQ(steps.Steps(), 1);
}

TEST_F(StepSuppressionTest, MeasureSpikeIsDiscardedALastingStepPublishedLate) {
    Settle(4000.0f, 3600.0f);
    steps.AddSample(4000.0f, true, kReady);  // state 3
    steps.AddSample(3700.0f, false, kReady); // a jump: held (C1)
    EXPECT_EQ(steps.State(), 6);
    steps.AddSample(4000.0f, true, kReady); // C2 held
    EXPECT_EQ(steps.State(), 5);
    // 3700 was about 2.8 % above 3600. Since the level returns, 3700 must show up in neither list.
    steps.AddSample(3600.0f, false, kReady); // back at the old level: a spike
    EXPECT_EQ(steps.State(), 2);
    EXPECT_EQ(published, (std::vector<float>{3600.0f})); // only the pair before the jump
    EXPECT_TRUE(filtered.empty());

    Settle(4000.0f, 3600.0f);
    steps.AddSample(4000.0f, true, kReady);
    steps.AddSample(3700.0f, false, kReady);
    steps.AddSample(4000.0f, true, kReady);
    steps.AddSample(3700.0f, false, kReady); // it lasts
    EXPECT_EQ(steps.State(), 4);
    // 3650 is the mean of the old level 3600 and the new 3700. The held values reach the filter
    // only now that a second reading has confirmed the step, and 3700 is then published as well.
    EXPECT_EQ(filtered, (std::vector<float>{3650.0f, 3700.0f}));
    EXPECT_EQ(published, (std::vector<float>{3600.0f, 3700.0f}));
}

TEST_F(StepSuppressionTest, NoStepsAreJudgedInTheFirstMinuteOrWhenOff) {
    for (int i = 0; i < 3; ++i) {
        // The reference climbs from 4000 to 4500 and 5000, far over the threshold, yet no step is
        // counted at time 1000.
        steps.AddSample(4000.0f + 500.0f * i, true, 1000);
        steps.AddSample(3600.0f, false, 1000);
    }
    EXPECT_EQ(steps.Steps(), 0);
    EXPECT_EQ(published.size(), 4u);
    StepConfig off;
    off.enabled = false;
    steps.SetConfig(off);
    // A jump from 5000 to 9000 after the first minute, so only the disabled setting keeps it from
    // being counted.
    steps.AddSample(9000.0f, true, kReady);
    EXPECT_EQ(steps.Steps(), 0);
}

TEST_F(StepSuppressionTest, OutOfSequenceSampleResets) {
    steps.AddSample(3600.0f, false, kReady); // a measure first
    EXPECT_EQ(steps.State(), 0);
    steps.AddSample(4000.0f, true, kReady);
    steps.AddSample(4000.0f, true, kReady); // two references in a row
    EXPECT_EQ(steps.State(), 0);
}

TEST_F(StepSuppressionTest, AFailedConcentrationIsNotPublished) {
    StepSuppression s([](float, float) { return NAN; },
                      {[this](float c) { published.push_back(c); }, {}});
    for (int i = 0; i < 4; ++i) {
        s.AddSample(4000.0f, true, kReady);
        s.AddSample(3600.0f, false, kReady);
    }
    EXPECT_TRUE(published.empty());
}

TEST_F(StepSuppressionTest, NoWarningOrPowerCycleBeforeTheCounterIsFull) {
    Settle(4000.0f, 3600.0f);
    for (int i = 0; i < 597; ++i) { // every reference a step
        // The reference swings between 4200 and 4000, close to 5 % each time. Even with nearly
        // every reference a step, no warning may come while the counter is below 600; the four
        // pairs further down take it to exactly 600.
        steps.AddSample(i % 2 ? 4000.0f : 4200.0f, true, kReady);
        steps.AddSample(3600.0f, false, kReady);
    }
    EXPECT_LT(steps.Count(), 600);
    EXPECT_FALSE(steps.LampUnstable());
    EXPECT_FALSE(steps.PowerCycleRequested());
    for (int i = 0; i < 4; ++i) {
        steps.AddSample(i % 2 ? 4000.0f : 4200.0f, true, kReady);
        steps.AddSample(3600.0f, false, kReady);
    }
    EXPECT_EQ(steps.Count(), 600);
    EXPECT_TRUE(steps.LampUnstable());
    EXPECT_TRUE(steps.PowerCycleRequested());
    steps.Disarm();
    EXPECT_FALSE(steps.PowerCycleRequested());
}

TEST(StepConfig, RecordRoundTripsAndRefusesBadImages) {
    StepConfig c;
    c.enabled = false;
    c.thresholdPct = 0.5f;
    c.warningSamples = 100;
    uint8_t image[StepConfig::kRecordBytes];
    c.ToBytes(image);
    EXPECT_EQ(image[0], 0);
    // The warning count is stored low byte first in bytes 5 and 6, whatever the byte order of the
    // host.
    EXPECT_EQ(image[5] | image[6] << 8, 100);
    StepConfig back;
    ASSERT_TRUE(back.FromBytes(image, sizeof image));
    EXPECT_FALSE(back.enabled);
    // 0.5 has an exact binary form, so the float can be compared for equality after the round
    // trip.
    EXPECT_EQ(back.thresholdPct, 0.5f);
    EXPECT_FALSE(back.FromBytes(image, sizeof image - 1));
    image[5] = 0;
    image[6] = 0; // zero warning samples
    EXPECT_FALSE(back.FromBytes(image, sizeof image));
    // A refused image leaves the object as it was: still 100, not the 0 from the image.
    EXPECT_EQ(back.warningSamples, 100);
}

} // namespace
} // namespace ozone
