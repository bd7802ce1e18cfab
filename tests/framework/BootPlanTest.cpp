// The boot walks its lifecycle records: created and started in step order
// (one step's records in the order they were added), stopped and shut down
// in the exact reverse, the devices last.
#include "framework/Boot.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

class Log {
public:
    void Add(std::string entry) {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.push_back(std::move(entry));
    }
    std::vector<std::string> Entries() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return entries_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> entries_;
};

framework::boot::ModuleLifecycle Record(Log& log, const char* name, framework::BootStep step) {
    auto note = [&log, name](const char* what) {
        return [&log, name, what] { log.Add(std::string(what) + " " + name); };
    };
    return {.name = name,
            .step = step,
            .create = note("create"),
            .start = note("start"),
            .beforeStop = note("stop"),
            .shutdown = note("shutdown")};
}

class BootPlanWalk : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ResetClockForTests();
        platform::SetTimeScale(10.0); // the boot's and the stop's pauses pass quickly
    }
    void TearDown() override { platform::ResetClockForTests(); }
};

TEST_F(BootPlanWalk, CreatesAndStartsInStepOrderAndShutsDownInReverse) {
    Log log;
    framework::BootPlan plan;
    plan.createDevices = [&log] { log.Add("devices"); };
    plan.destroyDevices = [&log] { log.Add("no devices"); };
    // Added out of step order: a later step first, and two records of one step.
    plan.Add(Record(log, "ports", framework::BootStep::Ports));
    plan.Add(Record(log, "storage", framework::BootStep::Storage));
    plan.Add(Record(log, "port menus", framework::BootStep::Ports));
    plan.Add(Record(log, "gases", framework::BootStep::Gases));
    // A record with a start hook only leaves its step's own work to the others.
    plan.Add({.name = "hooks", .step = framework::BootStep::StatusFlags, .start = [&log] {
                  log.Add("start hooks");
              }});

    framework::boot::StartKernel(plan);
    ASSERT_TRUE(framework::boot::WaitBootComplete(30000));
    framework::boot::ShutdownEntry();

    const std::vector<std::string> expected = {
        "devices",           "create storage",   "create gases",        "create ports",
        "create port menus", "start storage",    "start gases",         "start hooks",
        "start ports",       "start port menus", "stop port menus",     "stop ports",
        "stop gases",        "stop storage",     "shutdown port menus", "shutdown ports",
        "shutdown gases",    "shutdown storage", "no devices"};
    EXPECT_EQ(log.Entries(), expected);
}

} // namespace
