// The fixture of the controller tests: framework, kernel and the setup
// variables from their resource source, a recorded heater, a zone whose
// temperature the test sets, and a warning flag that reacts at once.
#pragma once

#include "control/TempControllers.h"
#include "io/channels/DigitalChannels.h"
#include "settings/Settings.h"
#include "settings/VariableTypes.h"
#include "status/StatusFlag.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace control::test {

// A heater output that records every write of its hardware bit.
class RecordedHeater : public io::DigOutChannel {
public:
    RecordedHeater() : io::DigOutChannel(framework::EString("TEST_HEATER"), 0, 1) {}
    std::vector<bool> Writes() const;
    // Waits (host time, bounded) until at least n writes were made.
    bool WaitWrites(size_t n);

protected:
    void writeHardwareBit(bool raw) override;

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<bool> writes_;
};

class ControllerTest : public ::testing::Test {
protected:
    framework::ModuleOwner<settings::SetupVariableList> variables_{settings::VariablesSlot()};
    void SetUp() override;
    void TearDown() override;

    // The oven's setup over the fixture's heater, zone and flag.
    TempControllerSetup OvenSetup(Zone zone);
    template <typename T> T& Var(uint16_t id) {
        T* v = settings::Variables()->Find<T>(id);
        EXPECT_NE(v, nullptr) << id;
        return *v;
    }
    bool WaitStarts(int n); // onStart calls, host time bounded

    RecordedHeater heater;
    std::atomic<float> temp{20.0f};
    std::unique_ptr<status::AppStatusFlag> warning;
    std::mutex mutex;
    std::condition_variable cv;
    int starts = 0;
    int stops = 0;
};

} // namespace control::test
