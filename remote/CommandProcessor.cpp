#include "remote/CommandProcessor.h"

#include "framework/Kernel.h"

namespace remote {

namespace {
constexpr int kStopGraceMs = 1000;
} // namespace

CommandProcessor::CommandProcessor(const char* name, int priority, int stackSize)
    : task_(
          [this](framework::AMXTask&, const framework::TaskMessage& message) {
              if (message.IsStart()) CommandLoop();
          },
          name, priority, stackSize) {}

CommandProcessor::~CommandProcessor() {
    Stop(kStopGraceMs);
}

int CommandProcessor::Start() {
    stopping_ = false;
    return task_.Start();
}

void CommandProcessor::Stop(int graceMs) {
    // Set before the wake, or the loop could wake, see no request and go idle again.
    stopping_ = true;
    task_.TaskWake(); // an idle loop notices at once
    task_.Stop(graceMs);
}

bool CommandProcessor::ShouldStop() const {
    return stopping_ || task_.StopRequested() || !framework::kernel::IsRunning();
}

void CommandProcessor::Idle(int timeoutMs) {
    task_.TaskWait(timeoutMs);
}

} // namespace remote
