// The task "AnalogInput": keeps the held value of every analog input with
// flag 0x0400 fresh by reading it again and again; the settling delays of
// the reads pace the loop.
#pragma once

#include "framework/Forward.h"

#include <memory>
#include <vector>

namespace io {

class AnalogInputChannel;

class AnalogInputTask {
public:
    static constexpr int kPriority = 27;
    static constexpr int kStackSize = 500;
    static constexpr int kIdleSleepMs = 1000;

    // The list is the analog input list; it must outlive the task.
    explicit AnalogInputTask(const std::vector<AnalogInputChannel*>& inputs);
    ~AnalogInputTask();
    AnalogInputTask(const AnalogInputTask&) = delete;
    AnalogInputTask& operator=(const AnalogInputTask&) = delete;

    // One pass over the list; returns the number of channels read.
    int Pass();
    bool Start();
    void Stop();

private:
    const std::vector<AnalogInputChannel*>& inputs_;
    std::unique_ptr<framework::AMXTask> task_;
};

} // namespace io
