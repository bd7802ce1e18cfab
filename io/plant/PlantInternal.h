// The model's resolved parameters and decoded actuators, shared by the
// model's source files only.
#pragma once

#include "io/plant/PlantModel.h"

namespace plant {

constexpr double kAtmPsi = 14.696;

struct Model::Config {
    double seed, noise, ambient, baro, watchdogS, vm;
    double adcMains, adcOffset, adcGain;
    double fbAtten, dacOffset, dacGain;
    double zaPress, zaDrop, regPress, leak;
    std::array<double, 4> portPress;
    std::array<std::string, 5> sourceText; // PORT1..4, PERM
    double volDil, volCal, volMan, volGpt, volO3;
    struct Mfc {
        double fs, tau, gain, zero, cutoff, dpmin, stuck;
    } dil, cal;
    std::vector<double> valveStuck, valveLeak; // by ValveNames()
    double o3Flow, pcal, dcal, dsat, qk, refcal, refdark, strike, warmup, o3Output;
    bool o3Fail;
    double alpha, path, stray, i0, dark, phOutput, scrub, flush, drop, dp, dpart, pumpFlow, pumpTau;
    bool phFail;
    double boxRise, boxTau, cellRise;
    struct Zone {
        double tau, heat, self;
        bool fail;
    } phLamp, o3Lamp, perm;
    double permCarrier, permTnom, permTco, gptK;
};

// The actuators as the hardware acts on them: energised and live.
struct Model::Valves {
    bool vent, gpt, photoRef, o3Gen, pump, outB, perm;
    bool permHeater, phHeater, o3Heater;
    std::array<bool, 4> cylinder;
    bool purge, input;
};

} // namespace plant
