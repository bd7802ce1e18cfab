// Helpers of the channel and simulated-driver tests: a text table with the
// texts the channels and audit lines use, captured outputs, and a small
// stand-in for the instrument map (boards and a few channels on them).
#pragma once

#include "framework/TextOutput.h"
#include "io/channels/AppAnalogChannels.h"
#include "io/channels/AppDigitalChannels.h"
#include "io/channels/IOChannelList.h"
#include "io/sim/SimulatedIOModule.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace iotest {

// Installs the test text table for the object's lifetime.
class TextTable {
public:
    TextTable();
    ~TextTable();
};

// Collects everything written, thread-safe.
class Capture : public framework::TextOutput {
public:
    int Write(const char* data, int length) override;
    std::string Text() const;
    std::vector<std::string> GetLines() const; // split at CR LF
    void Clear();

private:
    mutable std::mutex mutex_;
    std::string text_;
};

// A console whose writes wait until it is opened, like a reader that went
// away; it then collects as Capture does.
class StalledConsole : public framework::TextOutput {
public:
    int Write(const char* data, int length) override;
    void Open();
    bool WaitForWriter(int timeoutMs); // a write has started
    std::string Text() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
    bool writerWaiting_ = false;
    std::string text_;
};

// An IODevice that records what the channels do.
class RecordingDevice : public io::IODevice {
public:
    RecordingDevice() : io::IODevice("REC", 0) {}
    int ReadDigitalInput(int channel) override;
    void WriteDigitalOutput(int channel, int value) override;
    int32_t ReadAnalogInput(int channel) override;
    void WriteAnalogOutput(int channel, uint16_t value) override;

    int inputBit = 0;
    int32_t counts = 0;
    int digitalReads = 0;
    int analogReads = 0;
    std::vector<std::pair<int, int>> digitalWrites;
    std::vector<std::pair<int, int>> analogWrites;
};

// The boards of the map with a few channels on them.
struct MiniMap {
    MiniMap();
    ~MiniMap();
    io::sim::SimulatedIOModule module;
    io::AppSimulatedIODevice* rbd = nullptr;
    io::AppSimulatedIODevice* relay = nullptr;
    io::AppSimulatedIODevice* kbd = nullptr;
    io::IOClassSemaphores semaphores;
    io::IOChannelSet channels;
    io::DigitalInputChannel* controlIn1 = nullptr;   // SIMRBD DIN 0, active 0
    io::DigitalOutputChannel* controlOut4 = nullptr; // SIMRBD DOUT 3, active 0
    io::I2CDigitalOutputChannel* vent = nullptr;     // SIMRELAY DOUT 1, active 0
    io::AnalogInputChannel* ref4096 = nullptr;       // SIMRBD AIN 9
    io::AnalogOutputChannel* mfcDrive1 = nullptr;    // SIMRBD AOUT 0
};

} // namespace iotest
