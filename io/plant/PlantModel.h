// The plant model: a deterministic physical model of the instrument's
// hardware, stepped every 100 ms. It takes the raw outputs of the output
// boards and gives the main board's A/D counts: pneumatics (supply,
// regulator, cylinders, permeation source, headers, manifold), the two mass
// flow controllers, mixing and gas-phase titration, the ozone generator, the
// photometer and its pump, the heated zones and the box, the D/A loop-back
// and the boards' watchdogs. Pure: no threads, no clock, no I/O.
#pragma once

#include "io/plant/PlantParameters.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace plant {

constexpr int kInputs = 30;
constexpr double kStepS = 0.1;

// The output boards as the plant sees them: raw values, as stored.
struct OutputImage {
    std::array<int32_t, 4> mainDac{}; // SIMRBD D/A counts
    int32_t photoLampDac = 0;         // SIMAOUT0 D/A 0
    int32_t o3LampDac = 0;            // SIMAOUT1 D/A 0
    std::array<uint8_t, 16> relay{};  // SIMRELAY digital outputs
    std::array<uint8_t, 8> valve{};   // SIMVALVE digital outputs
};

// The main board's A/D counts the model computes; channels without a
// signal are not present.
struct InputFrame {
    std::array<int32_t, kInputs> counts{};
    std::array<bool, kInputs> present{};
};

// What a source holds when its content is "DECLARED": gas names and mole
// fractions (ports), or a rate in NGM with the gas and its molar mass (the
// permeation tube).
struct Declared {
    std::vector<std::pair<std::string, double>> fractions;
    double ngm = 0.0;
    std::string gas;
    double molarMass = 0.0;
};
// source 0..3: the cylinder ports, 4: the permeation tube.
using SourceOracle = std::function<std::optional<Declared>(int source)>;

// NO + O3 -> NO2 + O2 over `minutes` at the rate constant k (1/ppm/min), by
// the exact second-order solution; concentrations in ppb.
void GptReact(double& no, double& o3, double& no2, double k, double minutes);

class Model {
public:
    static constexpr int kMaxSpecies = 10;

    explicit Model(SourceOracle oracle = {});
    ~Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // Takes the parameters (call after every change).
    void Configure(const Parameters& params);
    // Zones at ambient, volumes full of zero air at 0 PSIG, lamps dark.
    void ColdStart();
    // Advances exactly 100 ms on the given outputs.
    const InputFrame& Step(const OutputImage& outputs);
    const InputFrame& Frame() const { return frame_; }

    // The state values PRINT shows: name and text with unit.
    void ForEachState(const std::function<void(const std::string&, const std::string&)>& fn) const;
    double TimeS() const { return static_cast<double>(steps_) * kStepS; }
    uint64_t Steps() const { return steps_; }

    // The resolved parameters and the decoded actuators (the model's own).
    struct Config;
    struct Valves;

private:
    struct Mix {
        std::array<double, kMaxSpecies> ppb{};
    };
    struct Source {
        bool capped = true;
        Mix mix;
        std::string text;
    };

    Valves Decode(const OutputImage& out);
    void Thermal(const Valves& v);
    void Lamps(const OutputImage& out);
    void Pneumatics(const Valves& v);
    void Substep(const Valves& v, double dt);
    void MixHeader(const std::array<double, 4>& qCyl, double purge, double dt);
    void GeneratorCell(double dt);
    void GetOutput(const Valves& v);
    void GetPhotometer(const Valves& v);
    void Encode(const OutputImage& out);
    void RefreshSources();
    Source ParseSource(const std::string& text, int source);
    Source ParsePerm(const std::string& text);
    int Species(const std::string& name);
    void React(Mix& mix, double seconds, double pressurePsig) const;
    double Noise(double rms);

    SourceOracle oracle_;
    std::unique_ptr<Config> c_;
    std::vector<std::string> speciesNames_;
    std::array<Source, 5> sources_; // ports 1..4, the tube
    uint64_t lastOracleStep_ = 0;
    bool oracleRead_ = false;

    // Physical state.
    uint64_t steps_ = 0;
    double tBox_ = 25, tPhLamp_ = 25, tO3Lamp_ = 25, tPerm_ = 25, tCell_ = 25;
    double pDil_ = 0, pCal_ = 0, pMan_ = 0, pReg_ = 0;
    int32_t dacDil_ = 0, dacCal_ = 0;
    double qDilAct_ = 0, qCalAct_ = 0, qDil_ = 0, qCal_ = 0, qO3_ = 0, qPerm_ = 0, qIn_ = 0;
    Mix cal_;
    double o3Cell_ = 0; // ppb in the generator cell
    Mix outA_, outB_, sample_;
    double outFlow_ = 0;
    bool o3Lit_ = false, phLit_ = false;
    double o3LitS_ = 0, phLitS_ = 0, o3DriveMv_ = 0, phDriveMv_ = 0;
    double o3Rate_ = 0, o3RefMv_ = 0, lampMv_ = 0;
    double pumpQ_ = 0, cellO3_ = 0, pCell_ = 29.92, detMv_ = 0, holdMv_ = 0;
    std::array<uint8_t, 2> lastWatchdog_{};
    std::array<double, 2> watchdogAgeS_{1e9, 1e9};
    std::array<bool, 2> live_{};
    std::mt19937_64 rng_;
    InputFrame frame_;
};

} // namespace plant
