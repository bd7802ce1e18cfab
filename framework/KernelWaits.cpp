#include "framework/KernelWaits.h"

#include <atomic>

namespace framework {

namespace kernel::detail {
namespace {

std::atomic<bool> gRunning{true};

struct HookList {
    std::mutex mutex;
    StopWakeHook* head = nullptr;
};

// Never destroyed: kernel objects with static storage may outlive any order.
HookList& Hooks() {
    static HookList* list = new HookList;
    return *list;
}

} // namespace

bool Running() {
    return gRunning.load();
}

void SetRunning(bool on) {
    gRunning.store(on);
}

StopWakeHook::StopWakeHook(std::mutex& mutex, std::initializer_list<platform::WaitCondition*> cvs)
    : mutex_(mutex) {
    int n = 0;
    for (platform::WaitCondition* cv : cvs)
        if (n < kMaxCvs) cvs_[n++] = cv;
    HookList& list = Hooks();
    std::lock_guard<std::mutex> lock(list.mutex);
    next_ = list.head;
    if (next_) next_->prev_ = this;
    list.head = this;
}

StopWakeHook::~StopWakeHook() {
    HookList& list = Hooks();
    std::lock_guard<std::mutex> lock(list.mutex);
    if (prev_)
        prev_->next_ = next_;
    else
        list.head = next_;
    if (next_) next_->prev_ = prev_;
}

void StopWakeHook::Wake() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (platform::WaitCondition* cv : cvs_)
        if (cv) cv->NotifyAll();
}

void WakeAllWaiters() {
    HookList& list = Hooks();
    // The list mutex is taken first and each object's mutex inside it, so a hook must not be
    // created or destroyed while its object's mutex is held.
    std::lock_guard<std::mutex> lock(list.mutex);
    for (StopWakeHook* hook = list.head; hook; hook = hook->next_)
        hook->Wake();
}

} // namespace kernel::detail

} // namespace framework
