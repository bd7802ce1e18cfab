// The test channel: the analog output "TEST_OUTPUT" carries the value the
// setting TEST_CHAN_ID chooses (a detector signal, a pressure, a flow, a
// temperature or the measured ozone) as a fraction of its full scale,
// written every five seconds by the task "TestChannel". The test message
// "TESTCHAN" shows the output while a choice other than NONE is made.
#pragma once

#include "framework/Forward.h"
#include "ids/SetupVariables.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace diagnostics {

// The choices of TEST_CHAN_ID, by their IDs.
namespace testchoice {
constexpr uint16_t kNone = ids::var::kTestChanNone;
constexpr uint16_t kPhotoMeas = ids::var::kTestChanPhotoMeas;
constexpr uint16_t kPhotoRef = ids::var::kTestChanPhotoRef;
constexpr uint16_t kGenRef = ids::var::kTestChanGenRef;
constexpr uint16_t kRegulatorPressure = ids::var::kTestChanRegulatorPressure;
constexpr uint16_t kSamplePressure = ids::var::kTestChanSamplePressure;
constexpr uint16_t kSampleFlow = ids::var::kTestChanSampleFlow;
constexpr uint16_t kSampleTemp = ids::var::kTestChanSampleTemp;
constexpr uint16_t kPhotoLampTemp = ids::var::kTestChanPhotoLampTemp;
constexpr uint16_t kO3LampTemp = ids::var::kTestChanO3LampTemp;
constexpr uint16_t kChassisTemp = ids::var::kTestChanChassisTemp;
constexpr uint16_t kO3PhotoConc = ids::var::kTestChanO3PhotoConc;
} // namespace testchoice

// What the channel reads and drives; an empty reading counts as missing.
struct TestChannelIO {
    std::function<uint16_t()> choice; // TEST_CHAN_ID's selected ID
    std::function<float()> photoMeasureMv, photoReferenceMv, generatorReferenceMv;
    std::function<float()> regulatorPsig, samplePressureInHg;
    std::function<float()> photoFlowLpm; // corrected by PHOTO_FLOW_SLOPE
    std::function<float()> cellTempC, photoLampTempC, o3LampTempC, boxTempC;
    std::function<float()> ozonePpb, concRangePpb; // reported ozone, O3_CONC_RANGE
    // The output at `fraction` of its full scale.
    std::function<void(float fraction)> output;
    // "TESTCHAN" in the rotation (true) or out of it.
    std::function<void(bool active)> testMessage;
};

// The fraction of full scale a choice gives from the readings. A missing
// reading (or an unknown choice) gives 0, so the output never keeps a
// stale value.
float TestChannelFraction(uint16_t choice, const TestChannelIO& io);

class TestChannel {
public:
    static constexpr uint32_t kPeriodMs = 5000;

    explicit TestChannel(TestChannelIO io);
    ~TestChannel();

    // TEST_CHAN_ID changed: the test message follows the choice.
    void ChoiceChanged();
    // One period: the output written for the present choice.
    void Update();
    // The task "TestChannel": the hook once, then an update every period.
    void Start();
    void Stop();

private:
    TestChannelIO io_;
    std::unique_ptr<framework::AMXTask> task_;
    std::atomic<bool> stopping_{false};
};

} // namespace diagnostics
