#include "status/StatusFlag.h"

#include "framework/AMXSemaphore.h"
#include "framework/NamedObjectRefList.h"

#include <memory>

namespace status {
namespace {

constinit ModuleSlot<NamedObjectList> gSlot;

} // namespace

AMXSemaphore& StatusLock() {
    static AMXSemaphore* const lock = new AMXSemaphore("stsm", AMXSemaphore::kResource);
    return *lock;
}

void InitStatusFlagList(ModuleOwner<NamedObjectList>& owner) {
    ShutdownStatusFlagList(owner);
    SemaphoreLock lock(StatusLock());
    owner.Install(std::make_unique<NamedObjectRefList>()); // the owners delete the flags
}

ModuleSlot<NamedObjectList>& StatusFlagListSlot() {
    return gSlot;
}

NamedObjectList* StatusFlagList() {
    return gSlot.Get();
}

void ShutdownStatusFlagList(ModuleOwner<NamedObjectList>& owner) {
    SemaphoreLock lock(StatusLock());
    owner.Reset();
}

} // namespace status

StatusFlag::StatusFlag(uint16_t id, bool enabled, int threshold)
    : NamedObject("", id), enabled_(enabled), threshold_(threshold) {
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
        SetCondition(false);
    } else if (!enabled && enabled_) {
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
    if (name && *name) SetPrimaryName(EString(name));
    if (id == 0) return;
    SemaphoreLock lock(status::StatusLock());
    if (NamedObjectList* list = status::StatusFlagList()) {
        list->Append(this);
        listed_ = true;
    }
}

AppStatusFlag::~AppStatusFlag() {
    if (!listed_) return;
    SemaphoreLock lock(status::StatusLock());
    if (NamedObjectList* list = status::StatusFlagList())
        list->RemoveItem(static_cast<RootObject*>(this));
}

void AppStatusFlag::Notify() {
    Lock();
    Handler handler = handler_;
    Unlock();
    if (handler) handler(*this);
}

void AppStatusFlag::SetHandler(Handler handler) {
    Lock();
    handler_ = std::move(handler);
    Unlock();
}
