/*
 * Counts reported conditions into an active state and calls a handler when that state changes,
 * under one lock shared by the flags and their list. SetCondition is the normal way in, Latch
 * skips the count, and SetEnabled withdraws the condition through SetCondition. An AppStatusFlag
 * with a nonzero ID enters the list, if there is one, when built and leaves it when destroyed.
 */
#include "status/StatusFlag.h"

#include "framework/AMXSemaphore.h"
#include "framework/NamedObjectRefList.h"

#include <memory>

namespace status {

namespace {

constinit framework::ModuleSlot<framework::NamedObjectList> gSlot;

} // namespace

framework::AMXSemaphore& StatusLock() {
    // Never deleted, so flags destroyed late in the process can still take the lock.
    static framework::AMXSemaphore* const lock =
        new framework::AMXSemaphore("stsm", framework::AMXSemaphore::kResource);
    return *lock;
}

void InitStatusFlagList(framework::ModuleOwner<framework::NamedObjectList>& owner) {
    ShutdownStatusFlagList(owner);
    framework::SemaphoreLock lock(StatusLock());
    owner.Install(std::make_unique<framework::NamedObjectRefList>()); // the owners delete the flags
}

framework::ModuleSlot<framework::NamedObjectList>& StatusFlagListSlot() {
    return gSlot;
}

framework::NamedObjectList* StatusFlagList() {
    return gSlot.Get();
}

void ShutdownStatusFlagList(framework::ModuleOwner<framework::NamedObjectList>& owner) {
    framework::SemaphoreLock lock(StatusLock());
    owner.Reset();
}

StatusFlag::StatusFlag(uint16_t id, bool enabled, int threshold)
    : framework::NamedObject("", id), enabled_(enabled), threshold_(threshold) {
    SetClassId(kClassId);
}

StatusFlag::~StatusFlag() = default;

void StatusFlag::Lock() const {
    status::StatusLock().Acquire();
}

void StatusFlag::Unlock() const {
    status::StatusLock().Release();
}

void StatusFlag::SetCondition(bool condition) {
    bool changed = false;
    Lock();
    if (!enabled_) {
        // ignored, the count stays
    } else if (condition) {
        // With a threshold of 3, the reports true, true, false, true, true, true count 1, 2, 0, 1,
        // 2, 3, and only the last one activates the flag.
        if (!active_ && ++count_ >= threshold_) {
            active_ = true;
            changed = true;
        }
    } else {
        changed = active_;
        active_ = false;
        count_ = 0;
    }
    Unlock();
    if (changed) Notify();
}

void StatusFlag::SetEnabled(bool enabled) {
    Lock();
    if (enabled && !enabled_) {
        enabled_ = true;
        // Takes the status lock a second time in the same task, so the lock must allow nesting.
        // enabled_ is set first because SetCondition ignores a disabled flag.
        SetCondition(false);
    } else if (!enabled && enabled_) {
        // Must come before enabled_ is cleared, or the report would be ignored and the flag would
        // stay active.
        SetCondition(false);
        enabled_ = false;
    }
    Unlock();
}

bool StatusFlag::IsActive() const {
    Lock();
    const bool a = active_;
    Unlock();
    return a;
}

bool StatusFlag::IsEnabled() const {
    Lock();
    const bool e = enabled_;
    Unlock();
    return e;
}

int StatusFlag::Count() const {
    Lock();
    const int c = count_;
    Unlock();
    return c;
}

bool StatusFlag::Latch() {
    Lock();
    const bool changed = enabled_ && !active_;
    if (changed) active_ = true;
    Unlock();
    if (changed) Notify();
    return changed;
}

AppStatusFlag::AppStatusFlag(uint16_t id, bool enabled, int threshold, Handler handler,
                             const char* name)
    : StatusFlag(id, enabled, threshold), handler_(std::move(handler)) {
    SetClassId(kClassId);
    if (name && *name) SetPrimaryName(framework::EString(name));
    if (id == 0) return;
    framework::SemaphoreLock lock(status::StatusLock());
    if (framework::NamedObjectList* list = status::StatusFlagList()) {
        list->Append(this);
        listed_ = true;
    }
}

AppStatusFlag::~AppStatusFlag() {
    if (!listed_) return;
    framework::SemaphoreLock lock(status::StatusLock());
    if (framework::NamedObjectList* list = status::StatusFlagList())
        list->RemoveItem(static_cast<framework::RootObject*>(this));
}

void AppStatusFlag::Notify() {
    Lock();
    // Copied under the lock, so a concurrent SetHandler cannot replace the function while it is
    // being called.
    Handler handler = handler_;
    Unlock();
    if (handler) handler(*this);
}

void AppStatusFlag::SetHandler(Handler handler) {
    Lock();
    handler_ = std::move(handler);
    Unlock();
}

} // namespace status
