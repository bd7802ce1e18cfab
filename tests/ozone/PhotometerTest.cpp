/*
 * Runs the photometer synchronously against a fake of its hardware interface, in which time moves
 * only when the photometer waits. A test sets the fake's settings and detector functions, then
 * calls Settle or Cycle; readings are pulled through the fake, and lamp switches and bad-reference
 * reports are recorded there for checking. With the 1 s dwell set by the fake a normal cycle takes
 * 2 s, and the time limits and cycle counts below are built on that. The default readings, 3600
 * over 4000 mV, give a transmission of 0.9 and 8283.6 PPB.
 */
#include "ozone/Photometer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace ozone {
namespace {

// The photometer's hardware with its own clock: every wait advances it, so
// minute-long behaviour runs at once.
class FakePhotometerIO : public PhotometerIO {
public:
    PhotometerSettings settings;
    uint64_t now = 0;
    // The readings are functions of the fake time, so a test can let them vary while a single call
    // is running.
    std::function<float(uint64_t)> reference = [](uint64_t) { return 4000.0f; };
    std::function<float(uint64_t)> measure = [](uint64_t) { return 3600.0f; };
    bool hold = false, measuring = false;
    int badReports = 0;
    bool lampOn = true;
    std::vector<std::pair<uint64_t, bool>> lamp; // (time, on)

    FakePhotometerIO() { settings.dwellS = 1.0f; }
    PhotometerSettings Settings() override { return settings; }
    bool Fitted() override { return true; }
    uint64_t NowMs() override { return now; }
    bool WaitMs(uint32_t ms) override {
        now += ms;
        return true;
    }
    void SetMeasureValve(bool) override {}
    float Detector(bool ref) override { return ref ? reference(now) : measure(now); }
    // Pressure and temperature are NAN in all these tests, yet finite concentrations are expected,
    // so the calculation has to manage without both readings.
    float SamplePressureInHg() override { return NAN; }
    float CellTempK() override { return NAN; }
    bool Holding() override { return hold; }
    bool Measuring() override { return measuring; }
    bool DiagnosticActive() override { return false; }
    // Counts bad reports in a row: one good report sets it back to 0.
    void ReportReferenceBad(bool bad) override { badReports = bad ? badReports + 1 : 0; }
    void ReportLampUnstable(bool) override {}
    void PhotoLamp(bool on) override { lamp.push_back({now, on}); }
    bool InStandby() override { return true; }
    void SetTestMessages(bool) override {}
};

TEST(Photometer, LampSettlingEndsWhenSteadyOrAfterAMinute) {
    struct Case {
        const char* what;
        std::function<float(uint64_t)> reference;
        uint64_t lowMs, highMs;
    };
    const std::vector<Case> cases = {
        // Ten steady readings fill the deviation window: ten pairs of 2 s.
        {"steady", [](uint64_t) { return 4000.0f; }, 18000, 22000},
        {"noisy", [](uint64_t t) { return (t / 2000) % 2 ? 4000.0f : 4100.0f; }, 60000, 62000},
        {"out of range", [](uint64_t) { return 2000.0f; }, 60000, 62000},
    };
    for (const Case& c : cases) {
        // A new fake for each case starts at time 0, so io.now is the duration of Settle.
        FakePhotometerIO io;
        io.reference = c.reference;
        Photometer p(io);
        p.Settle();
        EXPECT_GE(io.now, c.lowMs) << c.what;
        EXPECT_LE(io.now, c.highMs) << c.what;
    }
}

TEST(Photometer, PairsGiveTheConcentrationReportedOnlyWhileMeasuring) {
    FakePhotometerIO io;
    Photometer p(io);
    for (int i = 0; i < 4; ++i)
        p.Cycle();
    EXPECT_NEAR(p.LatestPpb(), 8283.6f, 0.2f);
    EXPECT_EQ(p.LatestReferenceMv(), 4000.0f);
    EXPECT_EQ(p.LatestMeasureMv(), 3600.0f);
    EXPECT_TRUE(std::isnan(p.ReportedPpb()));
    // The flag is looked up when the value is asked for: the same concentration appears without
    // another cycle.
    io.measuring = true;
    EXPECT_NEAR(p.ReportedPpb(), 8283.6f, 0.2f);
    EXPECT_NEAR(p.RawFilteredPpb(), 8283.6f, 0.2f);
}

TEST(Photometer, HoldAndBadReferencesInvalidate) {
    FakePhotometerIO io;
    Photometer p(io);
    for (int i = 0; i < 4; ++i)
        p.Cycle();
    io.hold = true;
    // A single cycle on hold is enough to drop both the latest and the filtered value.
    p.Cycle();
    EXPECT_TRUE(std::isnan(p.LatestPpb()));
    EXPECT_TRUE(std::isnan(p.RawFilteredPpb()));
    io.hold = false;
    io.reference = [](uint64_t) { return 5000.0f; }; // above 4999 mV
    for (int i = 0; i < 3; ++i)
        p.Cycle();
    // Each of the three cycles reported a bad reference, with no good report in between to clear
    // the count.
    EXPECT_EQ(io.badReports, 3);
    EXPECT_TRUE(std::isnan(p.LatestPpb()));
}

TEST(Photometer, AdaptiveFilterFollowsAStepThenWidensAfterItsDelay) {
    FakePhotometerIO io;
    io.settings.filterAdapt = true;
    io.settings.filterSize = 32;
    io.settings.filterShort = 2;
    io.settings.filterDelayS = 60.0f;
    io.measuring = true;
    // With suppression on, the jump below could be held back or dropped before it reached the
    // filter, and the test would no longer show the filter alone.
    StepConfig noSuppression;
    noSuppression.enabled = false;
    Photometer p(io);
    p.Steps().SetConfig(noSuppression);
    // 40 samples are more than the 32 of the normal window, so it is full of the old level before
    // the step.
    for (int i = 0; i < 40; ++i)
        p.Cycle();
    EXPECT_NEAR(p.ReportedPpb(), 8283.6f, 0.5f);
    io.measure = [](uint64_t) { return 3800.0f; }; // T = 0.95: about 3900 PPB
    for (int i = 0; i < 4; ++i)
        p.Cycle();
    const float followed = p.ReportedPpb();
    // A 32-sample average would still be above 7000 PPB after four new samples, so a value below
    // 4500 needs the short window.
    EXPECT_LT(followed, 4500.0f) << "the short window follows the step at once";
    // Past the delay without a new step the window is the normal one again:
    // a small change moves the value by 1/32 of itself per sample.
    for (int i = 0; i < 40; ++i)
        p.Cycle();
    const float settled = p.ReportedPpb();
    io.measure = [](uint64_t) { return 3801.0f; };
    p.Cycle();
    p.Cycle();
    // One millivolt is worth roughly 21 PPB here. Two samples out of 32 move the average by about
    // 1.3 PPB, while a window of two would move by nearly the whole 21.
    EXPECT_LT(std::fabs(p.ReportedPpb() - settled), 2.0f);
}

TEST(Photometer, RequestedPowerCycleTurnsTheLampOffAndWaitsForTheDetector) {
    FakePhotometerIO io;
    io.settings.lampOffDelayS = 5.0f;
    io.settings.detectorValidDelayS = 60.0f;
    Photometer p(io);
    for (int i = 0; i < 3; ++i)
        p.Cycle();
    // This only leaves a request; the next Cycle carries it out, including both waits.
    p.RequestPowerCycle();
    p.Cycle();
    ASSERT_EQ(io.lamp.size(), 2u);
    EXPECT_FALSE(io.lamp[0].second);
    EXPECT_TRUE(io.lamp[1].second);
    EXPECT_EQ(io.lamp[1].first - io.lamp[0].first, 5000u);
    EXPECT_TRUE(std::isnan(p.LatestPpb()));
    const uint64_t after = io.now;
    // Exactly the detector delay: that cycle ends without measuring a pair, which would have added
    // 2 s.
    EXPECT_EQ(after - io.lamp[1].first, 60000u);
    p.Cycle(); // the request was cleared
    EXPECT_EQ(io.lamp.size(), 2u);
}

TEST(Photometer, PeriodicPowerCycleAfterItsPeriodInStandby) {
    FakePhotometerIO io;
    io.settings.lampPowerCycle = true;
    io.settings.lampPowerPeriodH = 0.01f; // 36 s
    Photometer p(io);
    // Ten cycles make 20 s, short of the 36 s period; ten more reach 40 s and pass it. The two
    // lamp entries are then one switch off and one switch on.
    for (int i = 0; i < 10; ++i)
        p.Cycle(); // 2 s each
    EXPECT_TRUE(io.lamp.empty());
    for (int i = 0; i < 10; ++i)
        p.Cycle();
    EXPECT_EQ(io.lamp.size(), 2u);
}

} // namespace
} // namespace ozone
