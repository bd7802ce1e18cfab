// The task kernel's process-wide state: the running flag, the task list and
// "AMXTimerTask".
#pragma once

#include <cstdint>

namespace framework {

class AMXTask;
class NamedObjectList;

namespace kernel {

// Creates the task list and "AMXTimerTask" and sets the running flag. The
// list records the tasks; each task belongs to the module that made it.
// Init, Stop and Shutdown may run again in the same process.
void InitKernel();
// Clears the running flag, pauses pauseMs instrument ms, then stops every
// task (100 ms grace). Blocking kernel waits (except a resource semaphore's)
// return kTimeout once the flag is cleared; it stays cleared until the next
// InitKernel.
void StopKernel(int pauseMs = 2000);
// Deletes the timer task, the host timer service and the task list (stops
// the kernel first if it still runs).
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

} // namespace framework
