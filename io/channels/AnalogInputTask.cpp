/*
 * Runs a task that samples the flagged analog inputs in a loop until it is asked to stop or the
 * kernel no longer runs.
 */
#include "io/channels/AnalogInputTask.h"

#include "framework/AMXTask.h"
#include "framework/Kernel.h"
#include "io/channels/AppAnalogChannels.h"

namespace io {

AnalogInputTask::AnalogInputTask(const std::vector<AnalogInputChannel*>& inputs)
    : inputs_(inputs) {}

AnalogInputTask::~AnalogInputTask() {
    // The task's entry captures this, so the task is stopped before the object goes away.
    Stop();
}

int AnalogInputTask::Pass() {
    int read = 0;
    for (AnalogInputChannel* c : inputs_) {
        if ((c->GetFlags() & flags::kSampled) == 0) continue;
        // The result is dropped here because the channel keeps it as its held value.
        c->SampleValue();
        ++read;
    }
    return read;
}

bool AnalogInputTask::Start() {
    if (!task_) {
        auto entry = [this](framework::AMXTask& self, const framework::TaskMessage& message) {
            if (!message.IsStart()) return;
            while (!self.StopRequested() && framework::kernel::IsRunning()) {
                // Only a pass that read nothing sleeps here; a sleep that returns false ends the
                // loop.
                if (Pass() == 0 && !framework::kernel::Sleep(kIdleSleepMs)) break;
            }
        };
        task_ = std::make_unique<framework::AMXTask>(entry, "AnalogInput", kPriority, kStackSize);
    }
    return task_->Start() == 0;
}

void AnalogInputTask::Stop() {
    if (task_) task_->Stop(3000);
}

} // namespace io
