// The task kernel's process-wide state: the running flag, the task list and
// "AMXTimerTask".
#pragma once

#include <cstdint>

class AMXTask;
class NamedObjectList;

namespace kernel {

// Creates the task list and "AMXTimerTask" and sets the running flag.
void InitKernel();
// Clears the running flag, pauses 2000 ms, then stops every task (100 ms
// grace). Blocking kernel waits return early once the flag is cleared.
void StopKernel(int pauseMs = 2000);
// Deletes the timer task and the host timer service (after StopKernel).
void ShutdownKernel();
bool IsRunning();

// Sleeps the calling thread on the instrument clock; returns early (false)
// when the kernel stops.
bool Sleep(uint32_t ms);

AMXTask* TimerTask();

// Calls fn for every task under the task-list lock.
void ForEachTask(void (*fn)(AMXTask& task, void* context), void* context);
int TaskCount();

} // namespace kernel
