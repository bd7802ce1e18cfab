// PIDLoop: a discrete PID law whose normalised output (0..1 when clamped)
// is scaled onto [outMin, outMax].
#pragma once

#include <cstdint>

namespace control {

struct PIDLoop {
    static constexpr uint32_t kProportional = 0x01;
    static constexpr uint32_t kIntegral = 0x02;
    static constexpr uint32_t kDerivative = 0x04;
    static constexpr uint32_t kAntiWindup = 0x08;
    static constexpr uint32_t kNoClamp = 0x10;
    static constexpr uint32_t kStandard = 0x0F; // P, I, D, anti-windup, clamped

    PIDLoop() = default;
    PIDLoop(float setPoint, float outMin, float outMax, float kp, float ki, float kd,
            uint32_t options);

    // One step on the reading x; returns and keeps the output. A NaN reading
    // leaves the state alone and gives outMin.
    float Compute(float x);

    float output = 0.0f;
    float setPoint = 0.0f;
    float outMin = 0.0f, outMax = 1.0f;
    float kp = 0.0f, ki = 0.0f, kd = 0.0f;
    float span = 1.0f;
    float base = 0.0f;
    float lastError = 0.0f;
    float integral = 0.0f;
    uint32_t options = kStandard;
    bool hasLastError = false;
};

} // namespace control
