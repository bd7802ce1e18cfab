// The plant's step: the cost of one 100 ms step of the model, at rest and
// while generating gas with both lamps lit, the pump on and noise drawn.
// The thread runs 10 steps per second of instrument time, so at
// --time-scale 1 a step of s microseconds costs s * 1e-3 % of a core.
#include "io/plant/PlantModel.h"

#include <benchmark/benchmark.h>

namespace {

plant::OutputImage Busy() {
    plant::OutputImage out;
    out.relay.fill(1);
    out.valve.fill(0);
    out.relay[8] = 0; // pump
    out.relay[7] = 0; // ozone valve
    out.relay[5] = 0; // GPT
    out.valve[1] = 1; // cylinder 1
    out.valve[6] = 1; // input
    out.mainDac = {2033, 1675, 186, 186};
    out.photoLampDac = 3686;
    out.o3LampDac = 1000;
    return out;
}

void StepAtRest(benchmark::State& state) {
    plant::Model model;
    plant::OutputImage out;
    out.relay.fill(1);
    for (auto _ : state) {
        out.relay[0] ^= 1;
        out.valve[0] ^= 1;
        benchmark::DoNotOptimize(model.Step(out));
    }
}
BENCHMARK(StepAtRest);

void StepGenerating(benchmark::State& state) {
    plant::Parameters p;
    p.SetText(p.Find("PORT1"), "50 PPM NO");
    p.SetNumber(p.Find("NOISE"), 1.0);
    plant::Model model;
    model.Configure(p);
    plant::OutputImage out = Busy();
    for (auto _ : state) {
        out.relay[0] ^= 1;
        out.valve[0] ^= 1;
        benchmark::DoNotOptimize(model.Step(out));
    }
}
BENCHMARK(StepGenerating);

} // namespace
