// CommandProcessor: the base of every protocol connection, an object that
// owns a task and runs its command loop in it.
#pragma once

#include "framework/AMXTask.h"
#include "framework/RootObject.h"

#include <atomic>

namespace remote {

class CommandProcessor : public framework::RootObject {
public:
    // The task is created now, named `name`; it runs once started.
    CommandProcessor(const char* name, int priority, int stackSize);
    ~CommandProcessor() override;
    CommandProcessor(const CommandProcessor&) = delete;
    CommandProcessor& operator=(const CommandProcessor&) = delete;

    // The task body; the task ends when it returns.
    virtual void CommandLoop() = 0;
    // Starts the task (a kernel status).
    virtual int Start();
    // Reads the port's settings and configures device and flags.
    virtual void ApplyPortSettings() {}

    // Asks the loop to end and waits up to graceMs for the task. The loop
    // sees the request between lines: a read blocked on the channel ends
    // when the channel's device is closed or replaced by one that returns.
    // A derived class stops the task in its own destructor, before its
    // members go.
    void Stop(int graceMs);
    framework::AMXTask& Task() { return task_; }
    const framework::EString& Name() const { return task_.PrimaryName(); }

protected:
    // Whether the loop should end (stop asked, or the kernel stopped).
    bool ShouldStop() const;
    // Blocks up to timeoutMs, or until Stop.
    void Idle(int timeoutMs);

private:
    framework::AMXTask task_;
    std::atomic<bool> stopping_{false};
};

} // namespace remote
