// ESignalBlinker: the task "SignalBlinker" that toggles bank 0 of the
// registered outputs carrying the blink flag, and the lamp snapshot of
// those outputs for the host's front-panel window.
#pragma once

#include "framework/AMXSemaphore.h"
#include "framework/Forward.h"
#include "framework/NamedObject.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace io {

class DigOutChannel;

// One lamp of the snapshot.
struct BlinkerLamp {
    static constexpr int kNameBytes = 100;
    static constexpr int32_t kOff = 0;
    static constexpr int32_t kOn = 1;
    static constexpr int32_t kBlinking = 2;
    char name[kNameBytes] = {};
    int32_t state = kOff;
};

class ESignalBlinker : public framework::NamedObject {
public:
    static constexpr uint16_t kClassId = 0x7824;
    static constexpr int kPriority = 60;
    static constexpr int kStackSize = 400;

    explicit ESignalBlinker(int periodMs = 1000);
    ~ESignalBlinker() override;

    framework::EString Describe(uint32_t flags) const override; // "%S=%d " per output

    void RegisterOutput(DigOutChannel* output);
    int Count() const;
    // One cycle: every registered output with the blink flag gets bank 0 =
    // phase, each under its own lock, all under "esbs".
    void Cycle(bool phase);
    // Up to maxCount lamps; returns the number filled. Blinking is reported
    // while the flag is set and bank 0 is selected.
    int GetSnapshot(BlinkerLamp* lamps, int maxCount) const;

    // The task starts with phase on and sleeps one period between cycles.
    bool Start();
    void Stop();
    int PeriodMs() const { return periodMs_; }

private:
    static int32_t GetLampState(const DigOutChannel& output);

    mutable framework::AMXSemaphore semaphore_{"esbs", framework::AMXSemaphore::kResource};
    std::vector<DigOutChannel*> outputs_;
    int periodMs_;
    std::unique_ptr<framework::AMXTask> task_;
};

} // namespace io
