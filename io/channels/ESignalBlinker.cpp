#include "io/channels/ESignalBlinker.h"

#include "framework/AMXTask.h"
#include "framework/Format.h"
#include "framework/Kernel.h"
#include "io/channels/DigitalChannels.h"

#include <algorithm>
#include <cstring>

namespace io {

ESignalBlinker::ESignalBlinker(int periodMs)
    : framework::NamedObject("SignalBlinker", 0), periodMs_(std::max(periodMs, 10)) {
    SetClassId(kClassId);
}

ESignalBlinker::~ESignalBlinker() {
    Stop();
}

framework::EString ESignalBlinker::Describe(uint32_t flags) const {
    framework::SemaphoreLock hold(semaphore_);
    framework::EString out;
    for (const DigOutChannel* o : outputs_)
        out +=
            framework::FormatString("%S=%d ", o->Name(flags), static_cast<int>(GetLampState(*o)));
    return out;
}

void ESignalBlinker::RegisterOutput(DigOutChannel* output) {
    if (output == nullptr) return;
    framework::SemaphoreLock hold(semaphore_);
    outputs_.push_back(output);
}

int ESignalBlinker::Count() const {
    framework::SemaphoreLock hold(semaphore_);
    return static_cast<int>(outputs_.size());
}

void ESignalBlinker::Cycle(bool phase) {
    framework::SemaphoreLock hold(semaphore_);
    for (DigOutChannel* o : outputs_) {
        ChannelLock lock(*o);
        if ((o->GetFlags() & flags::kBlink) != 0) o->setState(phase, 0, false);
    }
}

int32_t ESignalBlinker::GetLampState(const DigOutChannel& output) {
    ChannelLock lock(output);
    if ((output.GetFlags() & flags::kBlink) != 0 && output.selectedBank() == 0)
        return BlinkerLamp::kBlinking;
    return output.CurrentState() ? BlinkerLamp::kOn : BlinkerLamp::kOff;
}

int ESignalBlinker::GetSnapshot(BlinkerLamp* lamps, int maxCount) const {
    if (lamps == nullptr || maxCount <= 0) return 0;
    framework::SemaphoreLock hold(semaphore_);
    const int n = std::min(maxCount, static_cast<int>(outputs_.size()));
    for (int i = 0; i < n; ++i) {
        const framework::EString& name = outputs_[i]->PrimaryName();
        const size_t len = std::min<size_t>(name.Length(), BlinkerLamp::kNameBytes - 1);
        std::memset(lamps[i].name, 0, sizeof lamps[i].name);
        std::memcpy(lamps[i].name, name.c_str(), len);
        lamps[i].state = GetLampState(*outputs_[i]);
    }
    return n;
}

bool ESignalBlinker::Start() {
    if (!task_) {
        auto entry = [this](framework::AMXTask& self, const framework::TaskMessage& message) {
            if (!message.IsStart()) return;
            bool phase = true;
            while (!self.StopRequested()) {
                Cycle(phase);
                self.TaskWait(periodMs_); // a wake (from stop) ends the sleep early
                if (!framework::kernel::IsRunning()) break;
                phase = !phase;
            }
        };
        task_ = std::make_unique<framework::AMXTask>(entry, "SignalBlinker", kPriority, kStackSize);
    }
    return task_->Start() == 0;
}

void ESignalBlinker::Stop() {
    if (!task_) return;
    task_->Stop(0); // asks the loop to end without waiting...
    task_->TaskWake();
    task_->Stop(1000); // ...then wakes it and waits for it
}

} // namespace io
