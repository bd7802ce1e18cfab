#include "framework/Kernel.h"

#include "framework/AMXTask.h"
#include "framework/KernelInternal.h"
#include "framework/KernelWaits.h"
#include "framework/NamedObjectRefList.h"
#include "platform/Clock.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace framework {

namespace kernel {
namespace {

constexpr int kTaskStopGraceMs = 100;

struct KernelState {
    std::mutex lifecycle; // serialises InitKernel, StopKernel and ShutdownKernel
    std::mutex listMutex; // guards the task list
    NamedObjectList* tasks = nullptr;
    std::atomic<AMXTask*> timerTask{nullptr};
    std::mutex sleepMutex; // kernel::Sleep waits here until its deadline or the stop
    platform::WaitCondition sleepCv;
    // Declared last because it refers to sleepMutex and sleepCv, and members are initialised in
    // declaration order.
    detail::StopWakeHook sleepHook{sleepMutex, {&sleepCv}};
};

// Never destroyed: threads left running at exit may still use the kernel.
KernelState& State() {
    static KernelState* state = new KernelState;
    return *state;
}

void TimerTaskEntry(AMXTask&, const TaskMessage& message) {
    detail::TimerExpiry expiry{};
    // A message that does not read as a TimerExpiry is dropped.
    if (message.Read(expiry)) detail::DeliverTimerExpiry(expiry);
}

// The pause lets woken tasks finish before Stop is called on each. listMutex stays held throughout
// the loop, so AddTask and RemoveTask block until it ends.
void StopTasks(int pauseMs) {
    detail::SetRunning(false);
    detail::WakeAllWaiters();
    if (pauseMs > 0) platform::SleepMs(static_cast<uint64_t>(pauseMs));
    KernelState& k = State();
    std::lock_guard<std::mutex> lock(k.listMutex);
    if (!k.tasks) return;
    for (AMXTask* task : k.tasks->Members<AMXTask>())
        task->Stop(kTaskStopGraceMs);
}

} // namespace

void InitKernel() {
    KernelState& k = State();
    std::lock_guard<std::mutex> lifecycle(k.lifecycle);
    detail::SetRunning(true);
    {
        std::lock_guard<std::mutex> lock(k.listMutex);
        if (!k.tasks) k.tasks = new NamedObjectRefList; // the tasks belong to their modules
    }
    if (k.timerTask.load()) return;
    // Started at once (and so enabled), so it handles the first expiry.
    auto* timerTask = new AMXTask(&TimerTaskEntry, "AMXTimerTask", 5, 500, 20);
    timerTask->Start();
    k.timerTask.store(timerTask);
}

void StopKernel(int pauseMs) {
    std::lock_guard<std::mutex> lifecycle(State().lifecycle);
    StopTasks(pauseMs);
}

void ShutdownKernel() {
    KernelState& k = State();
    std::lock_guard<std::mutex> lifecycle(k.lifecycle);
    if (detail::Running()) StopTasks(0);
    // No expiry may reach the timer task once it is gone.
    AMXTask* timerTask = k.timerTask.exchange(nullptr);
    detail::StopTimerService();
    delete timerTask;
    std::lock_guard<std::mutex> lock(k.listMutex);
    if (!k.tasks) return;
    delete k.tasks;
    k.tasks = nullptr;
}

bool IsRunning() {
    return detail::Running();
}

bool Sleep(uint32_t ms) {
    if (!detail::Running()) return false;
    if (ms == 0) {
        std::this_thread::yield();
        return detail::Running();
    }
    KernelState& k = State();
    std::unique_lock<std::mutex> lock(k.sleepMutex);
    // The predicate lets a stop end the wait before ms has passed.
    k.sleepCv.WaitForMs(lock, ms, [] { return !detail::Running(); });
    return detail::Running();
}

AMXTask* TimerTask() {
    return State().timerTask.load();
}

// fn runs with the non-recursive listMutex held, so it must not call TaskCount, ForEachTask or
// anything else that locks it.
void ForEachTask(void (*fn)(AMXTask& task, void* context), void* context) {
    KernelState& k = State();
    std::lock_guard<std::mutex> lock(k.listMutex);
    if (!k.tasks || !fn) return;
    for (AMXTask* task : k.tasks->Members<AMXTask>())
        fn(*task, context);
}

int TaskCount() {
    KernelState& k = State();
    std::lock_guard<std::mutex> lock(k.listMutex);
    return k.tasks ? k.tasks->Count() : 0;
}

namespace detail {

void AddTask(AMXTask* task) {
    KernelState& k = State();
    std::lock_guard<std::mutex> lock(k.listMutex);
    // Without a list, before InitKernel or after ShutdownKernel, the task goes unrecorded.
    if (k.tasks) k.tasks->Append(static_cast<RootObject*>(task));
}

void RemoveTask(AMXTask* task) {
    KernelState& k = State();
    std::lock_guard<std::mutex> lock(k.listMutex);
    if (k.tasks) k.tasks->RemoveItem(static_cast<RootObject*>(task));
}

} // namespace detail
} // namespace kernel

} // namespace framework
