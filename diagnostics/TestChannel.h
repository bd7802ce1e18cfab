// The test channel: the analog output "TEST_OUTPUT" carries the value the
// setting TEST_CHAN_ID chooses (a detector signal, a pressure, a flow, a
// temperature or the measured ozone) as a fraction of its full scale,
// written every five seconds by the task "TestChannel". The test message
// "TESTCHAN" shows the output while a choice other than NONE is made.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class AMXTask;

namespace diagnostics {

// The choices of TEST_CHAN_ID, by their IDs.
namespace testchoice {
constexpr uint16_t kNone = 18664;
constexpr uint16_t kPhotoMeas = 27830;
constexpr uint16_t kPhotoRef = 27831;
constexpr uint16_t kGenRef = 27832;
constexpr uint16_t kRegulatorPressure = 27833;
constexpr uint16_t kSamplePressure = 27834;
constexpr uint16_t kSampleFlow = 27835;
constexpr uint16_t kSampleTemp = 27836;
constexpr uint16_t kPhotoLampTemp = 27837;
constexpr uint16_t kO3LampTemp = 27838;
constexpr uint16_t kChassisTemp = 27839;
constexpr uint16_t kO3PhotoConc = 14051;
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
    void choiceChanged();
    // One period: the output written for the present choice.
    void update();
    // The task "TestChannel": the hook once, then an update every period.
    void start();
    void stop();

private:
    TestChannelIO io_;
    std::unique_ptr<AMXTask> task_;
    std::atomic<bool> stopping_{false};
};

} // namespace diagnostics
