// Analog reads of the real program on a busy machine: "D REF_4096_MV" (an
// input the background task does not sample) and "D LIST" (every signal),
// while threads of this process keep every core busy. A foreground read
// waits at most for the conversion under way (33 ms settling), so the read
// takes about one to two settling times, and the listing about the sum of
// its own inputs' conversions.
#include "HostSession.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Spinning threads: the load under which the reads once stalled.
class Load {
public:
    Load() {
        const unsigned n = std::max(2u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < n; ++i)
            threads_.emplace_back([this] {
                volatile unsigned long x = 0;
                while (!stop_.load(std::memory_order_relaxed))
                    x = x + 1;
            });
    }
    ~Load() {
        stop_ = true;
        for (std::thread& t : threads_)
            t.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

struct World {
    e2e::BootedSim sim;
    e2e::TcpClient host;
    std::string error;
    World() {
        error = sim.Boot();
        if (error.empty() && !sim.Connect(host, sim.Ports().tcp1)) error = "cannot connect";
    }
};

World& TheWorld() {
    static World world;
    return world;
}

void Measure(benchmark::State& state, const std::string& command) {
    World& w = TheWorld();
    if (!w.error.empty()) {
        state.SkipWithError(w.error.c_str());
        return;
    }
    Load load;
    double worst = 0, total = 0;
    size_t lines = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const std::vector<std::string> reply = e2e::Ask(w.host, command);
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        if (reply.empty() || reply.back() == e2e::kNoEnd) {
            state.SkipWithError("no reply");
            break;
        }
        lines = reply.size();
        worst = std::max(worst, s);
        total += s;
        state.SetIterationTime(s);
    }
    const double n = static_cast<double>(state.iterations());
    if (n == 0) return;
    state.counters["mean_ms"] = total / n * 1e3;
    state.counters["worst_ms"] = worst * 1e3;
    state.counters["lines"] = static_cast<double>(lines);
}

void BM_UnsampledAnalogRead(benchmark::State& state) {
    Measure(state, "D REF_4096_MV");
}
BENCHMARK(BM_UnsampledAnalogRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_SignalListing(benchmark::State& state) {
    Measure(state, "D LIST");
}
BENCHMARK(BM_SignalListing)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    ::setenv("N480SIM", N480SIM_PATH, 0); // an N480SIM of the caller wins
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
