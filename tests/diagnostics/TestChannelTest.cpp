// The test channel: each choice's fraction of full scale, a missing reading
// giving 0, the test message following the choice, and the task's
// five-second updates on the manual clock.
#include "diagnostics/TestChannel.h"

#include "framework/Kernel.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

namespace {

using namespace diagnostics::testchoice;
using diagnostics::TestChannelFraction;
using diagnostics::TestChannelIO;

// A complete set of readings that tests change one at a time. The choice, output and message
// callbacks stay unset, as only the running task is given them.
TestChannelIO Readings() {
    TestChannelIO io;
    io.photoMeasureMv = [] { return 3000.0f; };
    io.photoReferenceMv = [] { return 4000.0f; };
    io.generatorReferenceMv = [] { return 1000.0f; };
    io.regulatorPsig = [] { return 20.0f; };
    io.samplePressureInHg = [] { return 29.6f; };
    io.photoFlowLpm = [] { return 0.8f; };
    io.cellTempC = [] { return 30.0f; };
    io.photoLampTempC = [] { return 58.0f; };
    io.o3LampTempC = [] { return 48.0f; };
    io.boxTempC = [] { return 35.0f; };
    io.ozonePpb = [] { return 400.0f; };
    io.concRangePpb = [] { return 500.0f; };
    return io;
}

TEST(TestChannel, EachChoiceIsItsValueAsAFractionOfFullScale) {
    const TestChannelIO io = Readings();
    // Each factor is one over the full scale: 0.0002 stands for 5000 mV, so 3000 mV gives 0.6;
    // 0.01 for 100 PSIG, so 20 gives 0.2; 0.025 for 40 inHg. Flow is its own fraction, and ozone
    // is divided by the range, 400 / 500 = 0.8.
    const struct {
        uint16_t choice;
        float fraction;
    } cases[] = {
        {kNone, 0.0f},
        {kPhotoMeas, 3000.0f * 0.0002f},
        {kPhotoRef, 4000.0f * 0.0002f},
        {kGenRef, 1000.0f * 0.0002f},
        {kRegulatorPressure, 20.0f * 0.01f},
        {kSamplePressure, 29.6f * 0.025f},
        {kSampleFlow, 0.8f},
        {kSampleTemp, 30.0f * 0.0133333f},
        {kPhotoLampTemp, 58.0f * 0.0133333f},
        {kO3LampTemp, 48.0f * 0.0142857f},
        {kChassisTemp, 35.0f * 0.0142857f},
        {kO3PhotoConc, 0.8f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(TestChannelFraction(c.choice, io), c.fraction) << c.choice;
}

// A missing reading (NaN, or no reading at all) or no range puts the output
// at 0 rather than leaving its last value.
TEST(TestChannel, AMissingReadingGivesZero) {
    TestChannelIO io = Readings();
    io.photoMeasureMv = [] { return NAN; };
    io.ozonePpb = [] { return NAN; };
    // An empty function, as opposed to one that returns NaN; it has to be tested before it is
    // called.
    io.regulatorPsig = nullptr;
    // A NaN that slipped through would fail here too, since it equals nothing, not even itself.
    EXPECT_EQ(TestChannelFraction(kPhotoMeas, io), 0.0f);
    EXPECT_EQ(TestChannelFraction(kO3PhotoConc, io), 0.0f);
    EXPECT_EQ(TestChannelFraction(kRegulatorPressure, io), 0.0f);
    // Starts again from good readings; otherwise the NaN ozone value would give 0 by itself and
    // hide the zero range.
    io = Readings();
    io.concRangePpb = [] { return 0.0f; };
    EXPECT_EQ(TestChannelFraction(kO3PhotoConc, io), 0.0f);
}

// The clock is made manual before the kernel starts, and the kernel is shut down before the clock
// is reset, so no task of this test runs on real time.
class TestChannelTask : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ResetClockForTests();
        platform::UseManualClock();
        framework::kernel::InitKernel();
    }
    void TearDown() override {
        framework::kernel::StopKernel(0);
        framework::kernel::ShutdownKernel();
        platform::ResetClockForTests();
    }
};

TEST_F(TestChannelTask, TheMessageFollowsTheChoiceAndTheOutputEveryFiveSeconds) {
    // Atomic because the test changes it while the task may be reading it; the two vectors are
    // guarded by the mutex for the same reason.
    std::atomic<uint16_t> choice{kNone};
    std::mutex mutex;
    std::vector<float> outputs;
    std::vector<bool> messages;
    TestChannelIO io = Readings();
    io.choice = [&] { return choice.load(); };
    io.output = [&](float f) {
        std::lock_guard<std::mutex> lock(mutex);
        outputs.push_back(f);
    };
    io.testMessage = [&](bool on) {
        std::lock_guard<std::mutex> lock(mutex);
        messages.push_back(on);
    };
    diagnostics::TestChannel channel(io);
    channel.Start();
    // No time passes, yet the first message and output are expected below: the task updates at its
    // start and not only after five seconds.
    platform::AdvanceClockMs(0);
    {
        // Held only within this block. The callbacks take the same mutex, so keeping it while the
        // clock advances would block the task.
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(messages, std::vector<bool>{false}); // NONE at start: no message
        EXPECT_EQ(outputs, std::vector<float>{0.0f});
    }
    choice = kRegulatorPressure;
    channel.ChoiceChanged(); // the setting's change hook
    // One millisecond short of the period: the message has already followed the choice, while the
    // output still waits for its turn.
    platform::AdvanceClockMs(4999);
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(messages, (std::vector<bool>{false, true}));
        EXPECT_EQ(outputs.size(), 1u); // not yet
    }
    platform::AdvanceClockMs(1);
    // The step before completes the first five seconds, and these ten hold two more periods, hence
    // three regulator outputs after the initial 0.
    platform::AdvanceClockMs(10000);
    {
        std::lock_guard<std::mutex> lock(mutex);
        const float psig = 20.0f * 0.01f;
        EXPECT_EQ(outputs, (std::vector<float>{0.0f, psig, psig, psig}));
    }
    choice = kNone;
    channel.ChoiceChanged();
    // Stopped before the last check, so the task has finished with the vectors declared above.
    channel.Stop();
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(messages.back(), false);
}

} // namespace
