// A small analog bench (references, one D/A output with its read-back input
// on a device that loops the output back) and the body of the fuzz target of
// the "ADC" and "DAC" records, shared by the unit tests.
#pragma once

#include "framework/AMXSemaphore.h"
#include "io/analog/AnalogConfig.h"
#include "io/channels/AppAnalogChannels.h"
#include "io/channels/ChannelSemaphores.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace iotest {

// Inputs read fixed counts; D/A 0 drives input 24 through the read-back
// divider (1/1.01), with an optional gain and offset error of the D/A.
class LoopbackDevice : public io::IODevice {
public:
    LoopbackDevice();
    int ReadDigitalInput(int) override { return 0; }
    void WriteDigitalOutput(int, int) override {}
    int32_t ReadAnalogInput(int channel) override;
    void WriteAnalogOutput(int channel, uint16_t value) override;

    void SetCounts(int channel, int32_t counts);
    void SetMillivolts(int channel, float mv); // 16 counts per millivolt
    float OutputMillivolts(int channel) const;

    float dacGain = 1.0f;
    float dacOffsetMv = 0.0f;
    float fullScaleMv = 5000.0f; // the hardware range of the D/A
    float highestMillivolts = -1e9f;

private:
    mutable std::mutex mutex_;
    std::map<int, int32_t> counts_;
    std::map<int, float> outputs_;
};

struct AnalogBench {
    AnalogBench();
    ~AnalogBench();
    LoopbackDevice device;
    io::IOClassSemaphores semaphores;
    framework::AMXSemaphore acal{"ACAL", framework::AMXSemaphore::kResource};
    std::unique_ptr<io::AnalogInputChannel> groundChannel, refChannel, readBackChannel;
    std::unique_ptr<io::AnalogOutputChannel> outputChannel;
    io::AnalogInputChannel* ground = nullptr;
    io::AnalogInputChannel* ref = nullptr;
    io::AnalogInputChannel* readBack = nullptr;
    io::AnalogOutputChannel* output = nullptr;
    io::analog::AnalogConfig config;

private:
    io::analog::AnalogChannels Build();
};

// Loads the bytes as an "ADC" and as a "DAC" record: the settings stay in
// their ranges, every scale stays finite, and what was loaded stores and
// loads again to the same bytes.
void FuzzAnalogRecords(const uint8_t* data, size_t size);
// The bytes as the content of the factory marker "CONFIG/N480 FctCfg-1" on
// a configuration volume in memory: the configuration list names the save
// once (the content is never read), and a new save, which writes the marker
// empty, keeps it listed.
void FuzzFactoryMarker(const uint8_t* data, size_t size);
// A valid "ADC" record as the instrument writes it.
std::vector<uint8_t> SampleAnalogRecords();

} // namespace iotest
