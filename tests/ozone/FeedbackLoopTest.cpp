#include "ozone/FeedbackLoop.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ozone {
namespace {

constexpr uint64_t kMinute = 60000;

// REF from the default table's answer for 400 PPB at 5 LPM.
const DriveLookup kStart{400.0f, 952.97f, 1212.12f, -1};

FeedbackParams Ref() {
    FeedbackParams p;
    p.targetPpb = 400.0f;
    p.flowLpm = 5.0f;
    return p;
}

TEST(FeedbackLoop, AStaticReadingCannotWindTheIntegratorUp) {
    FeedbackLoop loop;
    loop.Begin(kStart, Ref(), 0);
    FeedbackStep step;
    for (int i = 0; i < 2000; ++i)
        step = loop.Tick({0.0f, NAN, 0.0f}, i * 1000); // not fitted
    EXPECT_EQ(step.driveMv, 5000.0f);
    EXPECT_FALSE(step.stable); // a drive held at the limit is never learned
    // Once the detector reads above the set-point the drive comes down at
    // once, not after as many ticks as it spent at the limit.
    for (int i = 0; i < 4; ++i)
        step = loop.Tick({2000.0f, NAN, 0.0f}, 2000000);
    EXPECT_LT(step.driveMv, 5000.0f);
    // And the other way: a reading far above holds the drive at 0.
    for (int i = 0; i < 2000; ++i)
        step = loop.Tick({1e6f, NAN, 0.0f}, 3000000);
    EXPECT_EQ(step.driveMv, 0.0f);
    for (int i = 0; i < 4; ++i)
        step = loop.Tick({0.0f, NAN, 0.0f}, 4000000);
    EXPECT_GT(step.driveMv, 0.0f);
}

TEST(FeedbackLoop, LearnsTheFirstStableDriveAtOnceThenEveryTwentyMinutes) {
    FeedbackLoop loop;
    loop.Begin(kStart, Ref(), 0);
    const FeedbackInputs onTarget{952.97f, NAN, 0.0f};
    FeedbackStep step = loop.Tick(onTarget, 60000);
    EXPECT_TRUE(step.stable);
    ASSERT_TRUE(step.store);
    EXPECT_NEAR(step.point.driveMv, 1212.12f, 0.01f);
    EXPECT_EQ(step.point.key, 400.0f);
    loop.Stored(21);
    step = loop.Tick(onTarget, 60000 + 5 * kMinute);
    EXPECT_TRUE(step.stable);
    EXPECT_FALSE(step.store); // pending
    step = loop.Tick(onTarget, 60000 + 20 * kMinute);
    ASSERT_TRUE(step.store);
    EXPECT_EQ(step.point.index, 21); // the entry the first store made
    DriveLookup pending;
    EXPECT_FALSE(loop.TakePending(pending));
    loop.Tick(onTarget, 60000 + 21 * kMinute);
    ASSERT_TRUE(loop.TakePending(pending)); // stored on leaving
    EXPECT_EQ(pending.index, 21);
}

TEST(FeedbackLoop, DrivesOutsideTheLearnableRangeClearThePendingPoint) {
    FeedbackLoop loop;
    loop.Begin(DriveLookup{400.0f, 952.97f, 5.0f, -1}, Ref(), 0); // 5 mV: below 10
    const FeedbackStep step = loop.Tick({952.97f, NAN, 0.0f}, 1000);
    EXPECT_TRUE(step.acted);
    EXPECT_FALSE(step.stable);
    EXPECT_FALSE(step.store);
}

TEST(FeedbackLoop, BenchLearnsOnlyWhenTheReportedValueIsNearTheTarget) {
    FeedbackParams p = Ref();
    p.bench = true;
    p.ki = 0.2f * 0.2f * 5.0f;
    p.kd = 0.5f * 0.2f * 5.0f;
    p.filterSize = 3;
    FeedbackLoop loop;
    loop.Begin(kStart, p, 0);
    EXPECT_EQ(loop.SetPoint(), 400.0f);
    EXPECT_FALSE(loop.Tick({NAN, NAN, 0.0f}, 1000).acted); // no measurement: nothing
    FeedbackStep step = loop.Tick({400.0f, 410.0f, 3900.0f}, 2000);
    EXPECT_TRUE(step.acted);
    EXPECT_FALSE(step.store); // 10 PPB off: beyond CACHE_RESOL
    step = loop.Tick({400.0f, 401.0f, 3900.0f}, 3000);
    ASSERT_TRUE(step.store);
    EXPECT_FLOAT_EQ(step.point.key, 0.2f * 401.0f * 5.0f);
    EXPECT_EQ(step.point.referenceMv, 3900.0f);
}

} // namespace
} // namespace ozone
