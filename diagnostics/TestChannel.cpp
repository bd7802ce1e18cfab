/*
 * Turns one chosen instrument reading into a fraction of full scale and writes it to an analog
 * output at a fixed period. TestChannelFraction does the conversion from a table and keeps no
 * state; TestChannel adds the task that repeats it. The choice is read afresh for each update, so
 * a change reaches the output without a restart, while the test message changes only through
 * ChoiceChanged.
 */
#include "diagnostics/TestChannel.h"

#include "framework/AMXTask.h"

#include <cmath>

namespace diagnostics {
namespace {

float Read(const std::function<float()>& reading) {
    return reading ? reading() : NAN;
}

// The reading's factor to a fraction of full scale (single precision, as
// the instrument computes it).
struct Scaled {
    // The member pointer names which callback of TestChannelIO to read, so one constant table
    // serves any instance.
    uint16_t choice;
    std::function<float()> TestChannelIO::*reading;
    float factor;
};

// Each factor is one over the full scale: 2500 mV times 0.0002 gives 0.5. Nothing limits the
// result, so 7500 mV gives 1.5.
constexpr float kDetectorFactor = 0.0002f;    // 5000 mV full scale
constexpr float kCellTempFactor = 0.0133333f; // 75 degrees C
constexpr float kLampTempFactor = 0.0142857f; // 70 degrees C

const Scaled kScaled[] = {
    {testchoice::kPhotoMeas, &TestChannelIO::photoMeasureMv, kDetectorFactor},
    {testchoice::kPhotoRef, &TestChannelIO::photoReferenceMv, kDetectorFactor},
    {testchoice::kGenRef, &TestChannelIO::generatorReferenceMv, kDetectorFactor},
    {testchoice::kRegulatorPressure, &TestChannelIO::regulatorPsig, 0.01f},
    {testchoice::kSamplePressure, &TestChannelIO::samplePressureInHg, 0.025f},
    {testchoice::kSampleFlow, &TestChannelIO::photoFlowLpm, 1.0f},
    {testchoice::kSampleTemp, &TestChannelIO::cellTempC, kCellTempFactor},
    {testchoice::kPhotoLampTemp, &TestChannelIO::photoLampTempC, kCellTempFactor},
    {testchoice::kO3LampTemp, &TestChannelIO::o3LampTempC, kLampTempFactor},
    {testchoice::kChassisTemp, &TestChannelIO::boxTempC, kLampTempFactor},
};

float Finite(float v) {
    return std::isfinite(v) ? v : 0.0f;
}

} // namespace

float TestChannelFraction(uint16_t choice, const TestChannelIO& io) {
    if (choice == testchoice::kO3PhotoConc) {
        // The range is a reading as well. Zero, negative or NaN fails the test, which also
        // prevents a division by zero; 200 ppb on a 500 range gives 0.4.
        const float range = Read(io.concRangePpb);
        return range > 0.0f ? Finite(Read(io.ozonePpb) / range) : 0.0f;
    }
    // A missing reading is NaN and stays NaN through the multiplication, until Finite makes it 0.
    for (const Scaled& s : kScaled)
        if (s.choice == choice) return Finite(Read(io.*s.reading) * s.factor);
    return 0.0f; // NONE
}

TestChannel::TestChannel(TestChannelIO io) : io_(std::move(io)) {}

// The task's function uses this object, so the task must end before the members go.
TestChannel::~TestChannel() {
    Stop();
}

void TestChannel::ChoiceChanged() {
    const uint16_t choice = io_.choice ? io_.choice() : testchoice::kNone;
    if (io_.testMessage) io_.testMessage(choice != testchoice::kNone);
}

void TestChannel::Update() {
    const uint16_t choice = io_.choice ? io_.choice() : testchoice::kNone;
    if (io_.output) io_.output(TestChannelFraction(choice, io_));
}

void TestChannel::Start() {
    if (task_) return;
    // Cleared before the task exists; a flag left from an earlier Stop would end the new loop at
    // once.
    stopping_ = false;
    task_ = std::make_unique<framework::AMXTask>(
        [this](framework::AMXTask& self, const framework::TaskMessage& m) {
            if (!m.IsStart()) return;
            ChoiceChanged();
            while (!stopping_ && !self.StopRequested()) {
                Update();
                self.TaskWait(static_cast<int>(kPeriodMs));
            }
        },
        "TestChannel", 108, 600);
    task_->Start();
}

void TestChannel::Stop() {
    if (!task_) return;
    // The flag is set before the wake, so a woken task sees it and leaves the loop instead of
    // waiting another period.
    stopping_ = true;
    task_->TaskWake();
    task_->Stop(1000);
    task_.reset();
}

} // namespace diagnostics
