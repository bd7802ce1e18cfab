/*
 * Brings up the global clock, object framework and kernel for each controller test and takes them
 * down again. OvenSetup gives a controller pointers and callbacks into the fixture, so its heater
 * writes and starts, possibly made on its own task, reach members the test waits on under a lock.
 * SetUp must run before OvenSetup, because it creates the warning flag.
 */
#include "ControllerFixture.h"
#include "tests/support/ResourceSources.h"

#include "framework/Kernel.h"
#include "framework/MemoryArchive.h"
#include "framework/ObjectFramework.h"
#include "platform/Clock.h"

#include <chrono>

namespace control::test {

std::vector<bool> RecordedHeater::Writes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return writes_;
}

bool RecordedHeater::WaitWrites(size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate is tested before sleeping, so writes made before the call count too. A timeout
    // returns false.
    return cv_.wait_for(lock, std::chrono::seconds(20), [&] { return writes_.size() >= n; });
}

void RecordedHeater::writeHardwareBit(bool raw) {
    std::lock_guard<std::mutex> lock(mutex_);
    writes_.push_back(raw);
    cv_.notify_all();
}

void ControllerTest::SetUp() {
    // Static, so the definitions are built once and shared by all tests of the process.
    static const std::vector<uint8_t> definitions =
        testsupport::BuiltSection("setup_variables.txt");
    platform::ResetClockForTests();
    platform::SetTimeScale(1000.0);
    framework::InitObjectFramework(97);
    framework::kernel::InitKernel();
    framework::MemoryArchive archive(definitions);
    ASSERT_TRUE(settings::InitSetupVariables(variables_, archive,
                                             std::make_unique<settings::MemoryValueStore>()));
    warning = std::make_unique<status::AppStatusFlag>(0, false, 1, nullptr, "TEST_TEMP");
}

void ControllerTest::TearDown() {
    // The kernel stops before the variables go, and the framework it was started on is shut down
    // after it.
    framework::kernel::StopKernel(0);
    variables_.Reset();
    framework::kernel::ShutdownKernel();
    framework::ShutdownObjectFramework();
    platform::ResetClockForTests();
}

TempControllerSetup ControllerTest::OvenSetup(Zone zone) {
    // The lambdas capture this, so a controller must be destroyed before the fixture.
    TempControllerSetup setup = ZoneSetup(zone, [this] { return temp.load(); });
    setup.heater = &heater;
    setup.warning = warning.get();
    setup.onStart = [this] {
        std::lock_guard<std::mutex> lock(mutex);
        ++starts;
        cv.notify_all();
    };
    setup.onStop = [this] {
        std::lock_guard<std::mutex> lock(mutex);
        ++stops;
    };
    return setup;
}

bool ControllerTest::WaitStarts(int n) {
    std::unique_lock<std::mutex> lock(mutex);
    return cv.wait_for(lock, std::chrono::seconds(20), [&] { return starts >= n; });
}

} // namespace control::test
