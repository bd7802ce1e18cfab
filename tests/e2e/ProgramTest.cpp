/*
 * Runs the real program as a child process and judges it from outside by exit code, output and
 * files left behind. Each test owns its SimProcess, so no state passes between them. The option
 * tests wait for the program to end by itself; the boot tests let it run briefly, then terminate
 * it.
 */
#include "SimProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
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
    SimProcess sim;
    ASSERT_TRUE(sim.Start({"--headless", "--workdir", sim.Dir(), "--com1", "none", "--com2", "none",
                           "--tcp1-port", "0", "--tcp2-port", "0"}));
    std::this_thread::sleep_for(1500ms);
    // Catches a program that ended during the boot, before Terminate is tried.
    ASSERT_TRUE(sim.Running()) << sim.Errors();
    // The kernel pauses 2 s before stopping its tasks; a hang fails here.
    EXPECT_EQ(sim.Terminate(20s), 0) << sim.Errors();
}

} // namespace

namespace {

TEST(Program, FirstStartCreatesTheStorageFiles) {
    SimProcess sim;
    ASSERT_TRUE(sim.Start({"--headless", "--com1", "none", "--com2", "none", "--tcp1-port", "0",
                           "--tcp2-port", "0", "--time-scale", "10"}));
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(sim.Terminate(20s), 0) << sim.Errors();
    namespace fs = std::filesystem;
    // file_size throws when the file is missing, which also fails the test. The sizes are exact:
    // 32 KiB here, 2 MiB below.
    EXPECT_EQ(fs::file_size(fs::path(sim.Dir()) / "config.bin"), 32768u);
    EXPECT_EQ(fs::file_size(fs::path(sim.Dir()) / "data.bin"), 2097152u);
}

} // namespace
