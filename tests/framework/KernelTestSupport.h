// Helpers shared by the kernel tests: host-time latches and counters, and a
// fixture that runs each test on a fresh, time-scaled kernel.
#pragma once

#include "framework/AMXTimer.h"
#include "framework/Kernel.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace kerneltest {

// Generous host-time bound for anything the tests wait for.
constexpr auto kPatience = std::chrono::seconds(20);
// Instrument time runs this much faster than host time in the tests.
constexpr double kTestScale = 10.0;

// A counter that threads raise and tests wait on (host time, not the kernel).
class Counter {
public:
    void Add(int n = 1) {
        std::lock_guard<std::mutex> lock(mutex_);
        value_ += n;
        cv_.notify_all();
    }
    int Value() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return value_;
    }
    bool WaitAtLeast(int n) const {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, kPatience, [&] { return value_ >= n; });
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable cv_;
    int value_ = 0;
};

// A gate that blocks threads until the test opens it.
class Gate {
public:
    void Open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        cv_.notify_all();
    }
    bool Pass() {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, kPatience, [&] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
};

class KernelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ResetClockForTests();
        platform::SetTimeScale(kTestScale);
        framework::kernel::InitKernel();
    }
    void TearDown() override {
        framework::kernel::StopKernel(0);
        framework::kernel::ShutdownKernel();
        framework::AMXTimer::SetLongestHostPeriodForTests(
            framework::AMXTimer::kDefaultLongestHostPeriod);
        platform::ResetClockForTests();
    }
};

} // namespace kerneltest
