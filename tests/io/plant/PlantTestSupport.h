// Helpers of the plant tests: output images with live boards, the model's
// state values by name, and a captured reply.
#pragma once

#include "framework/TextOutput.h"
#include "io/plant/PlantModel.h"

#include <cstdlib>
#include <string>

namespace plant::test {

// The boards' outputs with every actuator off; Step toggles the watchdogs,
// so that both boards stay live.
struct Outputs {
    OutputImage image;
    Outputs() {
        image.relay.fill(1); // relay board: energised at 0
        image.valve.fill(0); // valve board: energised at 1
    }
    Outputs& Relay(int bit, bool on) {
        image.relay[static_cast<size_t>(bit)] = on ? 0 : 1;
        return *this;
    }
    Outputs& GetValve(int bit, bool on) {
        image.valve[static_cast<size_t>(bit)] = on ? 1 : 0;
        return *this;
    }
    // Main-board D/A counts for a voltage on the 5 V range.
    Outputs& MainDac(int channel, double mv) {
        image.mainDac[static_cast<size_t>(channel)] =
            static_cast<int32_t>((mv + 250.0) / 1.3431013 + 0.5);
        return *this;
    }
    Outputs& O3Lamp(double mv) {
        image.o3LampDac = static_cast<int32_t>(mv * 4095.0 / 5000.0 + 0.5);
        return *this;
    }
    Outputs& PhotoLamp(double mv) {
        image.photoLampDac = static_cast<int32_t>(mv * 4095.0 / 5000.0 + 0.5);
        return *this;
    }
};

// Runs the model for `seconds` with live boards.
inline void Advance(Model& m, Outputs& out, double seconds) {
    const int steps = static_cast<int>(seconds / kStepS + 0.5);
    for (int i = 0; i < steps; ++i) {
        out.image.relay[0] ^= 1;
        out.image.valve[0] ^= 1;
        m.Step(out.image);
    }
}

// A state value's number (its text up to the unit); NaN when absent.
inline double State(const Model& m, const std::string& name) {
    double value = NAN;
    m.ForEachState([&](const std::string& n, const std::string& text) {
        if (n == name) value = std::strtod(text.c_str(), nullptr);
    });
    return value;
}

inline std::string StateText(const Model& m, const std::string& name) {
    std::string value;
    m.ForEachState([&](const std::string& n, const std::string& text) {
        if (n == name) value = text;
    });
    return value;
}

struct Captured : framework::TextOutput {
    std::string text;
    int Write(const char* data, int length) override {
        text.append(data, static_cast<size_t>(length));
        return length;
    }
};

} // namespace plant::test
