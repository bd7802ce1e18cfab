// StatusFlag: a debounced, switchable condition that calls its handler when
// its active state changes; AppStatusFlag adds the handler.
#pragma once

#include "framework/Forward.h"
#include "framework/ModuleSlot.h"
#include "framework/NamedObject.h"

#include <cstdint>
#include <functional>

namespace status {

class StatusFlag : public framework::NamedObject {
public:
    static constexpr uint16_t kClassId = 21018;

    StatusFlag(uint16_t id, bool enabled, int threshold);
    ~StatusFlag() override;

    // Reports the raw condition: `threshold` consecutive true reports make
    // the flag active, the first false report inactive. Notify runs after a
    // change, outside the status lock.
    void SetCondition(bool condition);
    // Both directions first withdraw the condition; Notify then runs while
    // the status lock is held.
    void SetEnabled(bool enabled);
    bool IsActive() const;
    bool IsEnabled() const;
    // Forces an enabled, inactive flag active at once; true when it changed.
    bool Latch();
    int Threshold() const { return threshold_; }
    int Count() const;

    virtual void Notify() = 0;
    // The one status lock "stsm" shared by every flag.
    virtual void Lock() const;
    virtual void Unlock() const;

private:
    bool active_ = false;
    bool enabled_;
    int32_t threshold_;
    int32_t count_ = 0;
};

class AppStatusFlag : public StatusFlag {
public:
    static constexpr uint16_t kClassId = 18547;
    using Handler = std::function<void(AppStatusFlag& flag)>;

    // A flag with a nonzero ID joins the status flag list while it lives.
    AppStatusFlag(uint16_t id, bool enabled, int threshold, Handler handler, const char* name = "");
    ~AppStatusFlag() override;

    void Notify() override;
    void SetHandler(Handler handler);

private:
    Handler handler_;
    bool listed_ = false;
};

// The status lock "stsm"; exists from the first use for the whole process.
framework::AMXSemaphore& StatusLock();

// Boot step 7: the status flag list (it references the flags; their owners
// keep them), kept by `owner`. Calling it again starts an empty list (tests).
void InitStatusFlagList(framework::ModuleOwner<framework::NamedObjectList>& owner);
// Where the list is installed. Null before InitStatusFlagList. Read it
// under the status lock.
framework::ModuleSlot<framework::NamedObjectList>& StatusFlagListSlot();
framework::NamedObjectList* StatusFlagList();
// Forgets the list; the flags themselves stay with their owners.
void ShutdownStatusFlagList(framework::ModuleOwner<framework::NamedObjectList>& owner);

} // namespace status
