// Process start of the real program, headless: from the fork to the port
// lines, which it prints once it has booted. Each start runs in a fresh
// directory (a first start: the storage files are created). The boot pauses
// 750 instrument milliseconds of its own before the port lines (the software
// banner and the start-up messages), which the time scale shortens: at 1000
// they are under a millisecond, so that run shows the program's own start
// cost, and the run at 1 that cost plus the pauses. The "toolkit preloaded"
// runs load the window toolkit's libraries into the headless program first,
// which is what a start costs when the program links them.
#include "HostSession.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// The shared objects mapped by the process.
int MappedLibraries(pid_t pid) {
    std::set<std::string> files;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);) {
        const size_t path = line.find('/');
        if (path != std::string::npos && line.find(".so", path) != std::string::npos)
            files.insert(line.substr(path));
    }
    return static_cast<int>(files.size());
}

void StartToPortLines(benchmark::State& state, const char* scale, bool preloadToolkit) {
    ::setenv("N480SIM", N480SIM_PATH, 0); // an N480SIM of the caller wins
    if (preloadToolkit) ::setenv("LD_PRELOAD", "libQt6Widgets.so.6", 1);
    int libraries = 0;
    for (auto _ : state) {
        SimProcess sim;
        const std::string tcp1 = std::to_string(e2e::FreeTcpPort());
        const std::string tcp2 = std::to_string(e2e::FreeTcpPort());
        const std::vector<std::string> args = {
            "--headless",  "--plant", "off",         "--com1", "none",         "--com2", "none",
            "--tcp1-port", tcp1,      "--tcp2-port", tcp2,     "--time-scale", scale};
        const auto start = Clock::now();
        if (!sim.Start(args) ||
            !sim.WaitForOutput("TCP2 listening on ", std::chrono::seconds(30))) {
            state.SkipWithError(("no port lines: " + sim.Errors()).c_str());
            break;
        }
        const auto end = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        libraries = MappedLibraries(sim.Pid());
        sim.Signal(SIGKILL, std::chrono::seconds(10)); // a fresh directory next time
    }
    ::unsetenv("LD_PRELOAD");
    state.counters["libraries"] = libraries;
}

void BM_StartToPortLines_Scale1(benchmark::State& s) {
    StartToPortLines(s, "1", false);
}
void BM_StartToPortLines_Scale1000(benchmark::State& s) {
    StartToPortLines(s, "1000", false);
}
void BM_StartToPortLines_Scale1000_ToolkitPreloaded(benchmark::State& s) {
    StartToPortLines(s, "1000", true);
}

BENCHMARK(BM_StartToPortLines_Scale1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_StartToPortLines_Scale1000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);
BENCHMARK(BM_StartToPortLines_Scale1000_ToolkitPreloaded)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

} // namespace

BENCHMARK_MAIN();
