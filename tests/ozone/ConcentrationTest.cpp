/*
 * Checks the ozone arithmetic on plain numbers, with no kernel, settings or hardware.
 * Concentration turns a reference and a measure reading into PPB, and Correct then applies slope
 * and offset to such a value. ComputeBench derives that slope and offset from a zero and a span
 * point, and ComputePressureComp derives a gain of the kind Concentration takes as pdeltaGain. A
 * missing reading travels through as NaN, or comes out as a refused result, rather than as a
 * number.
 */
#include "ozone/Concentration.h"
#include "ozone/BenchCalibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ozone {
namespace {

// The expected values hang on the ratio of measure to reference after the dark offset is taken off
// both: (4600 - 1000) / (5000 - 1000) = 0.9, the same as 3600 / 4000. At 273.15 K the pressure
// factor is 29.92 / (29.92 / 1.1) = 1.1. A ratio as low as 60 / 4000 = 0.015 is refused.
TEST(Concentration, Cases) {
    ConcentrationInputs plain; // k = 1: no temperature or pressure averages
    ConcentrationInputs dark = plain;
    dark.darkOffsetMv = 1000.0f;
    ConcentrationInputs stp = plain;
    stp.cellTempK = 273.15f;
    stp.pressureAfterMeasureInHg = 29.92f / 1.1f; // k = 1.1
    ConcentrationInputs delta = plain;
    delta.pressureAfterMeasureInHg = 1.0f; // k = 1 needs no temperature...
    delta.pressureAfterReferenceInHg = 0.9f;
    delta.pdeltaGain = -20.0f; // ...and the 0.1 in-Hg delta subtracts 2 PPB
    ConcentrationInputs deltaOff = delta;
    deltaOff.pressureDeltaCompensation = false;
    struct Case {
        const char* what;
        float ref, meas;
        const ConcentrationInputs* in;
        float ppb; // NaN: not a number
    };
    const std::vector<Case> cases = {
        {"T = 0.9", 4000.0f, 3600.0f, &plain, 8283.6f},
        {"T = 1 gives 0", 4000.0f, 4000.0f, &plain, 0.0f},
        {"dark offset subtracted", 5000.0f, 4600.0f, &dark, 8283.6f},
        {"standard conditions", 4000.0f, 3600.0f, &stp, 8283.6f * 1.1f},
        {"pressure delta", 4000.0f, 3600.0f, &delta, 8283.6f - 2.0f},
        {"pressure delta off", 4000.0f, 3600.0f, &deltaOff, 8283.6f},
        {"T = 0.015", 4000.0f, 60.0f, &plain, NAN},
        {"below the dark offset", 900.0f, 800.0f, &dark, NAN},
        {"missing reading", NAN, 3600.0f, &plain, NAN},
        {"zero reference", 0.0f, 3600.0f, &plain, NAN},
    };
    for (const Case& c : cases) {
        const float got = Concentration(c.ref, c.meas, *c.in);
        // NaN needs its own branch, because it compares unequal to everything and EXPECT_NEAR
        // would fail even on a correct NaN.
        if (std::isnan(c.ppb))
            EXPECT_TRUE(std::isnan(got)) << c.what << ": " << got;
        else
            EXPECT_NEAR(got, c.ppb, 0.15f) << c.what;
    }
}

// 100 x 1.1 x 2 - 5 = 215: both factors multiply the value before the offset is added.
TEST(Concentration, CorrectAppliesSpanAndOffsetAndKeepsNaN) {
    EXPECT_FLOAT_EQ(Correct(100.0f, SpanCorrection{1.1f, 2.0f, -5.0f}), 215.0f);
    EXPECT_TRUE(std::isnan(Correct(NAN, SpanCorrection{})));
}

// Each point is a raw value followed by its actual one. The slope is (400 - 0) / (400 - 5) =
// 1.0126582, and the offset 0 - 5 x 1.0126582 = -5.0632911.
TEST(BenchCalibration, ZeroWithTheStoredSpanPoint) {
    const BenchResult r = ComputeBench({5.0f, 0.0f}, {400.0f, 400.0f}, 1.0f, BenchLimits{});
    ASSERT_TRUE(r.ok);
    EXPECT_NEAR(r.slope, 1.0126582f, 1e-6);
    EXPECT_NEAR(r.offset, -5.0632911f, 1e-5);
    // The stored raw points then map onto their actual values.
    EXPECT_NEAR(Correct(5.0f, {r.slope, 1.0f, r.offset}), 0.0f, 1e-4);
    EXPECT_NEAR(Correct(400.0f, {r.slope, 1.0f, r.offset}), 400.0f, 1e-3);
}

// Equal raw points would make the slope's divisor zero, and a NaN in either raw value must also
// end in a refusal.
TEST(BenchCalibration, RefusedResults) {
    struct Case {
        const char* what;
        BenchPoint zero, span;
        float slopeConst;
    };
    const std::vector<Case> cases = {
        {"slope 1.2", {0.0f, 0.0f}, {400.0f, 480.0f}, 1.0f},
        {"offset beyond 1000", {-90.0f, 100.0f}, {400.0f, 1590.0f}, 1.0f},
        {"equal raw points", {400.0f, 0.0f}, {400.0f, 400.0f}, 1.0f},
        {"equal points", {400.0f, 400.0f}, {400.0f, 400.0f}, 1.0f},
        {"raw zero missing", {NAN, 0.0f}, {400.0f, 400.0f}, 1.0f},
        {"raw span missing", {5.0f, 0.0f}, {NAN, 400.0f}, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(ComputeBench(c.zero, c.span, c.slopeConst, BenchLimits{}).ok) << c.what;
    // O3_SLOPE_CONST takes its share of the span.
    const BenchResult r = ComputeBench({0.0f, 0.0f}, {400.0f, 480.0f}, 1.2f, BenchLimits{});
    ASSERT_TRUE(r.ok);
    // The points give 480 / 400 = 1.2, and dividing by the constant 1.2 leaves a slope of 1. With
    // a constant of 1 the same points are refused above.
    EXPECT_NEAR(r.slope, 1.0f, 1e-6);
}

// The gain is -c / dp, so -2 / 0.1 = -20, which is the gain that takes 2 PPB off in the
// Concentration cases. A failed result still reports its gain of -500, whereas a delta too small
// to divide by, or a NaN input, reports 0.
TEST(PressureComp, Outcomes) {
    struct Case {
        float c, dp;
        PressureCompOutcome outcome;
        float gain;
    };
    const std::vector<Case> cases = {
        {2.0f, 0.1f, PressureCompOutcome::Passed, -20.0f},
        {50.0f, 0.1f, PressureCompOutcome::Failed, -500.0f},
        {2.0f, 0.0005f, PressureCompOutcome::DeltaInvalid, 0.0f},
        {NAN, 0.1f, PressureCompOutcome::Invalid, 0.0f},
        {2.0f, NAN, PressureCompOutcome::Invalid, 0.0f},
    };
    for (const Case& c : cases) {
        const PressureCompResult r = ComputePressureComp(c.c, c.dp);
        EXPECT_EQ(r.outcome, c.outcome) << c.c << " " << c.dp;
        EXPECT_NEAR(r.gain, c.gain, 1e-3);
    }
}

} // namespace
} // namespace ozone
