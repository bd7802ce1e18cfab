// A one-hour sequence on the real program with the plant on, at
// --time-scale 100: six ten-minute steps (zero air and 400 PPB of ozone in
// turn, the photometer measuring), then standby. It should take about 36 s;
// each step's announcement on COM1 is compared with the time it is due
// (6 s apart), and the latest step is reported.
#include "HostSession.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kScale = 100.0;
constexpr int kSteps = 6;
constexpr double kStepMinutes = 10.0;

std::string Script() {
    std::string s = "SEQLISTBEGIN\r  seqbegin\r    name \"HOUR\"\r    repeatcount 1\r";
    for (int i = 0; i < kSteps; ++i) {
        s += "    stepbegin\r";
        s += i % 2 ? "      generate 400 ppb o3 5.000\r" : "      generate zero 5.000\r";
        s += "      duration 10.0\r      stepend\r";
    }
    return s + "    stepbegin\r      standby\r    stepend\r  seqend\rseqlistend";
}

bool IsStep(const std::string& line) {
    return line.find("GENERATE") != std::string::npos ||
           (line.size() >= 9 && line.compare(line.size() - 9, 9, "  STANDBY") == 0);
}

void BM_OneHourSequenceWithThePlant(benchmark::State& state) {
    for (auto _ : state) {
        e2e::BootedSim sim;
        const std::string why =
            sim.Boot(true, {"--plant", "on", "--time-scale", std::to_string(int(kScale))});
        e2e::TcpClient host;
        e2e::TerminalClient com1;
        if (!why.empty() || !sim.Connect(host, sim.Ports().tcp1) || !com1.Open(sim.Ports().com1) ||
            !e2e::SkipBootWarnings(com1)) {
            state.SkipWithError(("boot: " + why).c_str());
            return;
        }
        e2e::Ask(host, "V FACTORY_OPT=38");
        e2e::Ask(host, "V O3_PHOTO_BENCH_ONLY=OFF");
        e2e::Ask(host, Script());
        const auto t0 = Clock::now();
        e2e::Ask(host, "C EXECSEQ \"HOUR\"");
        std::vector<double> at; // s after the start, per announced step
        std::string line;
        while (at.size() < kSteps + 1 && com1.ReadLine(line, std::chrono::seconds(30)))
            if (IsStep(line))
                at.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
        if (at.size() < kSteps + 1) {
            state.SkipWithError(("steps announced: " + std::to_string(at.size())).c_str());
            return;
        }
        double late = 0.0;
        for (size_t i = 0; i < at.size(); ++i)
            late = std::max(late, at[i] - static_cast<double>(i) * kStepMinutes * 60.0 / kScale);
        state.SetIterationTime(at.back());
        state.counters["hour_s"] = at.back();
        state.counters["latest_step_s"] = late;
        sim.Stop();
    }
}
BENCHMARK(BM_OneHourSequenceWithThePlant)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    ::setenv("N480SIM", N480SIM_PATH, 0); // an N480SIM of the caller wins
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
