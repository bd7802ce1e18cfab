// The moving average, standard deviation, adaptive average and moving
// counter, against hand-worked cases and a double-precision reference.
#include "control/EAdaptiveMAFilter.h"
#include "control/EMAFilter.h"
#include "control/EMovingCounter.h"
#include "control/ESDFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr float kNaN = NAN;

struct AverageCase {
    const char* what;
    int capacity;
    int window;
    std::vector<float> samples;
    float expected;
};

TEST(EMAFilter, AveragesTheWindowOfTheSamples) {
    const AverageCase cases[] = {
        {"first sample fills the window", 6, 6, {1, 2, 3}, 1.5f},
        {"a NaN sample changes nothing", 6, 6, {1, 2, kNaN, 3}, 1.5f},
        {"an infinite sample changes nothing", 6, 6, {1, 2, INFINITY, 3}, 1.5f},
        {"the ring wraps", 3, 3, {1, 2, 3, 4, 5}, 4.0f},
        {"window below capacity wraps", 4, 2, {1, 2, 3, 4, 5, 6, 7}, 6.5f},
        {"window 1 is the last sample", 5, 1, {9, 8, 7}, 7.0f},
        {"a window that is not positive is 1", 5, 0, {9, 8, 7}, 7.0f},
        {"a window above capacity is the capacity", 2, 9, {1, 2, 3}, 2.5f},
    };
    for (const AverageCase& c : cases) {
        control::EMAFilter f(kNaN, c.capacity, c.window, 197);
        for (float x : c.samples)
            f.Add(x);
        EXPECT_FLOAT_EQ(f.Value(), c.expected) << c.what;
    }
}

TEST(EMAFilter, GivesTheInitialValueBeforeTheFirstSampleAndAfterReset) {
    control::EMAFilter f(-1.0f, 6, 6, 197);
    EXPECT_EQ(f.Value(), -1.0f);
    EXPECT_EQ(f.Filter(4.0f), 4.0f);
    f.Reset();
    EXPECT_EQ(f.Value(), -1.0f);
    f.Add(kNaN);
    EXPECT_TRUE(f.Empty());
    EXPECT_EQ(f.Filter(2.0f), 2.0f); // refilled from the first sample again
    EXPECT_TRUE(std::isnan(control::EMAFilter(kNaN, 6, 6, 197).Value()));
}

// The incremental sum between recomputations must not drift from the true
// average, whatever the recompute interval.
TEST(EMAFilter, IncrementalSumsStayWithTheTrueAverageOverLongRuns) {
    for (int interval : {0, 1, 2, 197, 100000}) {
        control::EMAFilter f(kNaN, 100, 100, interval);
        std::vector<double> history;
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> noise(-5.0f, 5.0f);
        double worst = 0.0;
        for (int i = 0; i < 5000; ++i) {
            const float x = 1000.0f + noise(rng) + (i > 2500 ? 300.0f : 0.0f);
            history.push_back(x);
            const float v = f.Filter(x);
            if (i < 100) continue; // the first sample's fill is not in the history
            double sum = 0.0;
            for (int k = 0; k < 100; ++k)
                sum += history[history.size() - 1 - k];
            worst = std::max(worst, std::fabs(v - sum / 100.0));
        }
        EXPECT_LT(worst, interval > 1000 ? 0.05 : 0.001) << "interval " << interval;
    }
}

TEST(EMAFilter, SetWindowKeepsTheAverageWhenItGrows) {
    control::EMAFilter f(kNaN, 6, 2, 197);
    f.Add(4.0f);
    f.Add(6.0f);
    f.SetWindow(6);
    EXPECT_EQ(f.Window(), 6);
    EXPECT_FLOAT_EQ(f.Value(), 5.0f);
    f.Add(11.0f); // the oldest filled cell leaves: (5 * 3 + 4 + 6 + 11) / 6
    EXPECT_FLOAT_EQ(f.Value(), 36.0f / 6.0f);
    f.SetWindow(2); // shrinking keeps the newest samples
    EXPECT_FLOAT_EQ(f.Value(), 8.5f);
    f.SetWindow(50); // clamped to the capacity
    EXPECT_EQ(f.Window(), 6);
    EXPECT_FLOAT_EQ(f.Value(), 8.5f);
}

TEST(EMAFilter, SetWindowBeforeAnySampleOnlyChangesTheWindow) {
    control::EMAFilter f(kNaN, 6, 2, 197);
    f.SetWindow(4);
    EXPECT_TRUE(std::isnan(f.Value()));
    for (float x : {8.0f, 4.0f})
        f.Add(x);
    EXPECT_FLOAT_EQ(f.Value(), (8.0f * 3 + 4.0f) / 4.0f);
}

double ReferenceSD(const std::vector<float>& xs) {
    double mean = 0.0;
    for (float x : xs)
        mean += x;
    mean /= static_cast<double>(xs.size());
    double squares = 0.0;
    for (float x : xs)
        squares += (x - mean) * (x - mean);
    return std::sqrt(squares / static_cast<double>(xs.size() - 1));
}

TEST(ESDFilter, GivesTheSampleDeviationOfTheWindow) {
    control::ESDFilter constant(kNaN, 10, 10, 197);
    for (int i = 0; i < 15; ++i)
        constant.Add(3.25f);
    EXPECT_EQ(constant.Value(), 0.0f);

    control::ESDFilter two(kNaN, 10, 2, 197);
    two.Add(1.0f);
    two.Add(3.0f);
    EXPECT_FLOAT_EQ(two.Value(), std::sqrt(2.0f));
    EXPECT_FLOAT_EQ(two.Mean(), 2.0f);

    control::ESDFilter noisy(kNaN, 10, 10, 197);
    std::vector<float> xs;
    std::mt19937 rng(3);
    std::normal_distribution<float> n(50.0f, 2.0f);
    for (int i = 0; i < 37; ++i) {
        xs.push_back(n(rng));
        noisy.Add(xs.back());
    }
    EXPECT_NEAR(noisy.Value(), ReferenceSD({xs.end() - 10, xs.end()}), 1e-4);
}

TEST(ESDFilter, InitialValueUntilTheFirstSampleAndAfterReset) {
    control::ESDFilter f(kNaN, 10, 10, 197);
    EXPECT_TRUE(std::isnan(f.Value()));
    f.Add(5.0f);
    EXPECT_EQ(f.Value(), 0.0f); // the first sample fills the window
    f.Reset();
    EXPECT_TRUE(std::isnan(f.Value()));
}

// A window request above the capacity is clamped; the factor follows the
// window in use, not the request.
TEST(ESDFilter, SetWindowKeepsTheFactorOfTheWindowInUse) {
    control::ESDFilter f(kNaN, 4, 2, 197);
    const std::vector<float> xs = {1.0f, 2.0f, 4.0f, 8.0f};
    for (float x : xs)
        f.Add(x);
    f.SetWindow(400);
    EXPECT_EQ(f.Window(), 4);
    // The two cells that joined took the average 6 of the window {4, 8}.
    EXPECT_NEAR(f.Value(), ReferenceSD({6.0f, 6.0f, 4.0f, 8.0f}), 1e-5);
    f.SetWindow(1);
    EXPECT_EQ(f.Value(), 0.0f);
}

constexpr uint32_t kAbs = control::EAdaptiveMAFilter::kAbsoluteTest;
constexpr uint32_t kRel = control::EAdaptiveMAFilter::kRelativeTest;
constexpr uint32_t kCount = control::EAdaptiveMAFilter::kCountCondition;
constexpr uint32_t kTime = control::EAdaptiveMAFilter::kTimeCondition;

struct StepCase {
    const char* what;
    uint32_t options;
    float relThreshold;
    float absThreshold;
    float from, to; // the level before and after the step
    bool shortens;
};

TEST(EAdaptiveMAFilter, ShortensItsWindowOnAStep) {
    const StepCase cases[] = {
        {"absolute test, jump above the threshold", kAbs, 0.0f, 10.0f, 100, 111, true},
        {"absolute test, jump at the threshold", kAbs, 0.0f, 10.0f, 100, 110, false},
        {"absolute test, a fall counts too", kAbs, 0.0f, 10.0f, 100, 89, true},
        {"relative test above 5 %", kRel, 0.05f, 0.0f, 100, 106, true},
        {"relative test below 5 %", kRel, 0.05f, 0.0f, 100, 104, false},
        {"relative test from a zero average", kRel, 0.05f, 0.0f, 0, 0.001f, true},
        {"both tests, only the absolute passes", kAbs | kRel, 0.5f, 10.0f, 100, 120, false},
        {"both tests pass", kAbs | kRel, 0.1f, 10.0f, 100, 120, true},
        {"no test chosen", kTime, 0.0f, 0.0f, 100, 1000, false},
    };
    for (const StepCase& c : cases) {
        control::EAdaptiveMAFilter f(kNaN, 32, 197);
        f.Configure(6, 32, 0, 60.0f, c.relThreshold, c.absThreshold, c.options);
        for (int i = 0; i < 40; ++i)
            f.AddAt(c.from, 0);
        f.AddAt(c.to, 100);
        EXPECT_EQ(f.InShort(), c.shortens) << c.what;
        EXPECT_EQ(f.Window(), c.shortens ? 6 : 32) << c.what;
    }
}

TEST(EAdaptiveMAFilter, FollowsAStepQuicklyAndReturnsToNormalAfterTheTime) {
    control::EAdaptiveMAFilter f(kNaN, 32, 197);
    f.Configure(6, 32, 0, 60.0f, 0.0f, 10.0f, kAbs | kTime);
    uint32_t now = 0;
    for (int i = 0; i < 40; ++i, now += 1000)
        f.AddAt(100.0f, now);
    // Each of the first six samples at the new level is still more than 10
    // away from the short average, so the last step is the sixth.
    for (int i = 0; i < 6; ++i, now += 1000)
        f.AddAt(200.0f, now);
    const uint32_t lastStep = now - 1000;
    EXPECT_FLOAT_EQ(f.Value(), 200.0f); // the short window holds only the new level
    for (; now < lastStep + 60000; now += 1000)
        f.AddAt(200.0f, now);
    EXPECT_TRUE(f.InShort());
    f.AddAt(200.0f, lastStep + 60000);
    EXPECT_FALSE(f.InShort());
    EXPECT_EQ(f.Window(), 32);
    EXPECT_FLOAT_EQ(f.Value(), 200.0f); // the grown window is filled with the average
}

// A short window of 1 settles on the step's sample, so every later sample
// at the level counts.
TEST(EAdaptiveMAFilter, CountConditionAndANewStepRestartTheShortPhase) {
    control::EAdaptiveMAFilter f(kNaN, 32, 197);
    f.Configure(1, 16, 5, 0.0f, 0.0f, 10.0f, kAbs | kCount);
    auto feed = [&](float x, int n) {
        for (int i = 0; i < n; ++i)
            f.AddAt(x, 0);
    };
    feed(0.0f, 20);
    feed(50.0f, 5); // the step and four counted samples
    EXPECT_TRUE(f.InShort());
    feed(100.0f, 5); // a new step: the count starts again
    EXPECT_TRUE(f.InShort());
    feed(100.0f, 1);
    EXPECT_FALSE(f.InShort());
    EXPECT_EQ(f.Window(), 16);
}

TEST(EAdaptiveMAFilter, ResetAndConfigureGoBackToTheNormalWindow) {
    control::EAdaptiveMAFilter f(kNaN, 32, 197);
    EXPECT_EQ(f.Window(), 32);
    f.Configure(0, 20, 0, 60.0f, 0.0f, 1.0f, kAbs | kTime);
    EXPECT_EQ(f.ShortWindow(), 1); // clamped into 1..capacity
    EXPECT_EQ(f.Window(), 20);
    for (int i = 0; i < 5; ++i)
        f.AddAt(10.0f, 0);
    f.AddAt(20.0f, 0);
    EXPECT_EQ(f.Window(), 1);
    f.Reset();
    EXPECT_EQ(f.Window(), 20);
    EXPECT_FALSE(f.InShort());
    EXPECT_TRUE(std::isnan(f.Value()));
}

// The prefilter decides about steps; the average takes the raw samples.
TEST(EAdaptiveMAFilter, PrefilterOutputIsTestedAndRawSamplesAveraged) {
    control::EMAFilter pre(kNaN, 4, 4, 197);
    control::EAdaptiveMAFilter f(kNaN, 16, 197, &pre);
    f.Configure(2, 16, 0, 0.0f, 0.0f, 10.0f, kAbs);
    for (int i = 0; i < 16; ++i)
        f.AddAt(0.0f, 0);
    f.AddAt(30.0f, 0); // the prefilter gives 7.5: no step
    EXPECT_FALSE(f.InShort());
    EXPECT_FLOAT_EQ(f.Value(), 30.0f / 16.0f);
    f.AddAt(30.0f, 0); // 15 > 10
    EXPECT_TRUE(f.InShort());
}

TEST(EMovingCounter, CountsTheTrueSamplesOfTheLastN) {
    control::EMovingCounter c(3);
    std::vector<int> counts;
    for (bool b : {true, true, false, true})
        counts.push_back(c.Add(b));
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 2, 2}));
    c.Reset();
    EXPECT_EQ(c.TrueCount(), 0);
    EXPECT_EQ(c.Add(false), 0); // the bits left by the reset do not count
    EXPECT_EQ(c.Filled(), 1);
}

TEST(EMovingCounter, LongRingsAcrossWordBoundariesAndClampedSizes) {
    control::EMovingCounter c(600);
    for (int i = 0; i < 1500; ++i)
        c.Add(i % 3 == 0);
    EXPECT_EQ(c.TrueCount(), 200);
    EXPECT_EQ(control::EMovingCounter(0).Size(), 1);
    EXPECT_EQ(control::EMovingCounter(5000).Size(), 2000);
    control::EMovingCounter one(0);
    EXPECT_EQ(one.Add(true), 1);
    EXPECT_EQ(one.Add(false), 0);
}

} // namespace
