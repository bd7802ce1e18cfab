// The PID law: its terms, the anti-windup rule, clamping and scaling.
#include "control/PIDLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Each row gets its own loop and feeds the readings in order; `output` and `integral` are checked
// after the last one.
struct PidCase {
    const char* what;
    float kp, ki, kd;
    uint32_t options;
    std::vector<float> readings; // set-point 50, output 0..1000
    float output;                // after the last reading
    // The plain sum of the errors, before ki: readings 48, 47 and 49 give 2 + 3 + 1 = 6, which ki
    // 0.01 turns into 0.06 of the range, or 60.
    float integral;
};

TEST(PIDLoop, ComputesItsTermsClampsAndScales) {
    constexpr uint32_t P = control::PIDLoop::kProportional, I = control::PIDLoop::kIntegral,
                       D = control::PIDLoop::kDerivative, W = control::PIDLoop::kAntiWindup,
                       N = control::PIDLoop::kNoClamp;
    // The terms are summed as a fraction of the range. In the last row the errors are 2 and then
    // 3, so P = 0.3, I = 0.01 * 5 = 0.05 and D = 0.1 * (3 - 2) = 0.1, together 0.45 of 1000.
    const PidCase cases[] = {
        {"proportional", 0.1f, 0, 0, P, {48}, 200.0f, 0},
        {"proportional above 1 clamps", 1.0f, 0, 0, P, {40}, 1000.0f, 0},
        {"negative output clamps to the minimum", 0.1f, 0, 0, P, {55}, 0.0f, 0},
        {"no clamping lets it through", 0.1f, 0, 0, P | N, {55}, -500.0f, 0},
        {"integral sums the errors", 0.0f, 0.01f, 0, I, {48, 47, 49}, 60.0f, 6.0f},
        {"anti-windup integrates while |P| < 1", 0.1f, 0.01f, 0, P | I | W, {48, 48}, 240.0f, 4.0f},
        {"anti-windup resets at |P| = 1", 0.1f, 0.01f, 0, P | I | W, {48, 40}, 1000.0f, 0.0f},
        {"anti-windup resets for large negative P",
         0.1f,
         0.01f,
         0,
         P | I | W,
         {48, 65},
         0.0f,
         0.0f},
        {"integral without P always integrates", 0.0f, 0.01f, 0, I | W, {30}, 200.0f, 20.0f},
        {"derivative needs a previous error", 0.0f, 0, 0.1f, D, {45}, 0.0f, 0},
        {"derivative of the error change", 0.0f, 0, 0.1f, D, {45, 43}, 200.0f, 0},
        {"standard options",
         0.1f,
         0.01f,
         0.1f,
         control::PIDLoop::kStandard,
         {48, 47},
         450.0f,
         5.0f},
    };
    for (const PidCase& c : cases) {
        // A new loop per row, because the integral and the last error carry over between readings.
        control::PIDLoop loop(50.0f, 0.0f, 1000.0f, c.kp, c.ki, c.kd, c.options);
        for (float x : c.readings)
            loop.Compute(x);
        EXPECT_NEAR(loop.output, c.output, 1e-3) << c.what;
        EXPECT_NEAR(loop.integral, c.integral, 1e-5) << c.what;
    }
}

TEST(PIDLoop, ScalesOntoItsRangeAndStartsAtZero) {
    // The minimum is not 0 here, so the offset shows: 0.5 * (10 - 9) = 0.5 of the 500 span, plus
    // 200, is 450.
    control::PIDLoop loop(10.0f, 200.0f, 700.0f, 0.5f, 0, 0, control::PIDLoop::kProportional);
    // Before the first Compute the output is a plain 0, although that lies below the range's
    // minimum of 200.
    EXPECT_EQ(loop.output, 0.0f);
    EXPECT_FALSE(loop.hasLastError);
    EXPECT_FLOAT_EQ(loop.Compute(9.0f), 450.0f);
}

// A reading that cannot be taken must leave no trace in the loop's state.
TEST(PIDLoop, NaNReadingGivesTheMinimumAndKeepsTheState) {
    control::PIDLoop loop(50.0f, 0.0f, 1000.0f, 0.1f, 0.01f, 0.1f, control::PIDLoop::kStandard);
    loop.Compute(48.0f);
    // A full copy of the loop taken after one good reading, so integral and last error are both
    // non-zero when the NaN arrives.
    const control::PIDLoop before = loop;
    EXPECT_EQ(loop.Compute(NAN), 0.0f);
    EXPECT_EQ(loop.integral, before.integral);
    EXPECT_EQ(loop.lastError, before.lastError);
    EXPECT_FLOAT_EQ(loop.Compute(48.0f), 200.0f + 40.0f); // P + I over 4, no D change
}

} // namespace
