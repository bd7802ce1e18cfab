#include "HostSession.h"
#include "SimProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

using namespace std::chrono_literals;

namespace {

TEST(Program, UsageExitsZero) {
    SimProcess sim;
    ASSERT_TRUE(sim.Start({"-h"}));
    EXPECT_EQ(sim.Wait(10s), 0);
    EXPECT_EQ(sim.Output().find("Usage: "), 0u);
}

TEST(Program, OptionErrorPrintsMessageAndUsageAndExitsTwo) {
    SimProcess sim;
    ASSERT_TRUE(sim.Start({"-d", "4"}));
    EXPECT_EQ(sim.Wait(10s), 2);
    const std::string out = sim.Output();
    // With position 0, rfind can match only at the very start, so any output before the message
    // fails.
    EXPECT_EQ(out.rfind("Error: invalid display device: 4 (must be 0, 3, or 5)\r\nUsage: ", 0), 0u)
        << out;
}

TEST(Program, HostOptionErrorExitsTwo) {
    SimProcess sim;
    ASSERT_TRUE(sim.Start({"--time-scale", "0"}));
    EXPECT_EQ(sim.Wait(10s), 2);
    // Unlike the display device error, this one is looked for in Errors(), not Output().
    EXPECT_NE(sim.Errors().find("--time-scale"), std::string::npos);
}

TEST(Program, BootsHeadlessAndStopsOnSigterm) {
    e2e::BootedSim booted;
    SimProcess& sim = booted.Process();
    ASSERT_EQ(booted.Boot(false, {"--workdir", sim.Dir()}), "");
    ASSERT_TRUE(sim.Running()) << sim.Errors();
    // The kernel pauses 2 instrument seconds before stopping its tasks; a
    // hang fails here.
    EXPECT_EQ(sim.Terminate(20s), 0) << sim.Errors();
}

} // namespace

namespace {

TEST(Program, FirstStartCreatesTheStorageFiles) {
    e2e::BootedSim booted;
    SimProcess& sim = booted.Process();
    ASSERT_EQ(booted.Boot(), "");
    EXPECT_EQ(sim.Terminate(20s), 0) << sim.Errors();
    namespace fs = std::filesystem;
    EXPECT_EQ(fs::file_size(fs::path(sim.Dir()) / "config.bin"), 32768u);
    EXPECT_EQ(fs::file_size(fs::path(sim.Dir()) / "data.bin"), 2097152u);
}

} // namespace

namespace {

// The shared objects the process has mapped whose path contains `part`.
std::vector<std::string> Mapped(pid_t pid, const std::string& part) {
    std::vector<std::string> found;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);) {
        const size_t path = line.find('/');
        if (path == std::string::npos || line.find(part, path) == std::string::npos) continue;
        const std::string file = line.substr(path);
        if (std::find(found.begin(), found.end(), file) == found.end()) found.push_back(file);
    }
    return found;
}

// A display the window could use, without drawing anywhere.
void OfferADisplay() {
    ::setenv("DISPLAY", ":0", 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

TEST(Program, HeadlessLoadsNoWindowLibraryEvenWithADisplay) {
    OfferADisplay();
    e2e::BootedSim sim;
    ASSERT_EQ(sim.Boot(), "");
    const pid_t pid = sim.Process().Pid();
    EXPECT_FALSE(Mapped(pid, "/libstdc++").empty()); // the maps are read at all
    EXPECT_EQ(Mapped(pid, "/libQt"), std::vector<std::string>{});
    EXPECT_EQ(Mapped(pid, "n480sim-window"), std::vector<std::string>{});
    EXPECT_EQ(sim.Stop(), 0) << sim.Process().Errors();
}

// The threads that keep the program's name: the main one, and the background
// thread of ThreadSanitizer in a build with it.
#if defined(__SANITIZE_THREAD__)
constexpr size_t kUnnamedThreads = 2;
#else
constexpr size_t kUnnamedThreads = 1;
#endif

// As top -H lists them: every thread but the main one carries the name of
// its task or service (cut to the host's 15 bytes).
TEST(Program, EveryThreadButTheMainOneCarriesItsName) {
    e2e::BootedSim sim;
    ASSERT_EQ(sim.Boot(), "");
    std::multiset<std::string> names;
    const std::string tasks = "/proc/" + std::to_string(sim.Process().Pid()) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        names.insert(name);
    }
    EXPECT_EQ(names.count("n480sim"), kUnnamedThreads) << testing::PrintToString(names);
    for (const char* name :
         {"Main", "WatchdogStrobe", "SystemServiceMo", "AMXTimerTask", "signals"})
        EXPECT_EQ(names.count(name), 1u) << name << " in " << testing::PrintToString(names);
    EXPECT_EQ(sim.Stop(), 0) << sim.Process().Errors();
}

#ifdef N480_WITH_WINDOW_MODULE
// The same program with a display and no --headless loads its window module
// and the toolkit, shows the window (offscreen) and closes it on SIGTERM.
TEST(Program, WithADisplayItLoadsTheWindowAndClosesItOnSigterm) {
    OfferADisplay();
    SimProcess sim;
    ASSERT_TRUE(sim.Start({"--com1", "none", "--com2", "none", "--tcp1-port", "0", "--tcp2-port",
                           "0", "--plant", "off", "--time-scale", "10"}));
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (Mapped(sim.Pid(), "/libQt6Widgets").empty() && sim.Running() &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(Mapped(sim.Pid(), "n480sim-window.so").size(), 1u) << sim.Errors();
    EXPECT_EQ(Mapped(sim.Pid(), "/libQt6Widgets").size(), 1u) << sim.Errors();
    EXPECT_EQ(sim.Terminate(20s), 0) << sim.Errors();
}
#endif

} // namespace
