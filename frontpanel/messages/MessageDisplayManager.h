// MessageDisplayManager: the message field's two rotations (warnings and
// test values), their keys, and the T and W listing and mask operations.
#pragma once

#include "framework/AMXMesgExchange.h"
#include "framework/AMXSemaphore.h"
#include "framework/AMXTask.h"
#include "framework/Forward.h"
#include "framework/NamedObjectList.h"
#include "frontpanel/keyboard/KeyMessages.h"
#include "frontpanel/messages/DisplayMessage.h"
#include "status/Forward.h"

#include <atomic>
#include <memory>
#include <vector>

namespace frontpanel {

namespace messages {

// Option bits of List and SetByMask (the T and W commands).
namespace listopt {
constexpr uint32_t kWarnings = 0x01;
constexpr uint32_t kNames = 0x02;
constexpr uint32_t kHex = 0x04;
constexpr uint32_t kMask = 0x08;
constexpr uint32_t kAll = 0x10;
constexpr uint32_t kClear = 0x20;
constexpr uint32_t kCompact = 0x40;
} // namespace listopt

// Key messages of "msgq".
constexpr uint16_t kKeyBase = keyboard::kKeyMessage;

class MessageDisplayManager : public framework::RootObject {
public:
    static constexpr uint16_t kClassId = 10335;
    static constexpr int kMaskBits = 32;

    MessageDisplayManager();
    ~MessageDisplayManager() override;

    // Loads the message list (loading only) and sets up the rotations from
    // the initially active messages.
    void Serialize(framework::Archive& archive) override;

    DisplayMessage* FindMessage(uint16_t id) const;
    DisplayMessage* FindMessage(const framework::EString& name) const;
    DisplayMessage* BindWarning(uint16_t id, status::StatusFlag* flag);
    DisplayMessage* BindTest(uint16_t id, DisplayMessage::Formatter formatter);
    // Every test that no owner has bound yet shows the missing-value form
    // of its text (each value as X's) until its owner binds it.
    void BindMissingValues();

    void Activate(DisplayMessage* message);
    // Takes it out of its rotation, then (after "msgs" is released)
    // withdraws the condition of its bound flag.
    void Clear(DisplayMessage* message);
    bool IsActive(const DisplayMessage* message) const;

    // The T and W back end (see listopt).
    void List(framework::TextOutput& channel, uint32_t options, uint32_t mask) const;
    void SetByMask(uint32_t options, uint32_t mask);
    // The message of one kind by its bit number (list order), or null.
    DisplayMessage* MessageAt(bool warning, int bit) const;
    int BitOf(const DisplayMessage* message) const;

    // The first warning (else the first test) becomes the shown message of
    // its rotation; redraws.
    void ShowFirst();

    void EnableDisplay(bool on);
    bool IsDisplayEnabled() const;
    // Redraws under "msgs".
    virtual void Refresh();

    // The task "MessageManager" (created, not started).
    void CreateTask();
    framework::AMXTask* Task() const { return task_.get(); }
    void StopTask();
    // One key message or a time-out (0) of the task's loop.
    void HandleKey(uint16_t key);
    void Tick();

    framework::AMXSemaphore& Lock() const { return lock_; }
    framework::AMXMesgExchange& Keys() { return keys_; }
    framework::NamedObjectList& Messages() { return list_; }

    // Rotation state, for the display and tests.
    const DisplayMessage* ShownMessage() const;
    bool ShowingWarnings() const;
    int ActiveCount(bool warning) const;

protected:
    virtual void ShowMessage(const DisplayMessage& message) = 0;
    virtual void EraseMessage() = 0;
    virtual void WarningsPresent() = 0;
    virtual void WarningsGone() = 0;
    // Key labels (routed to "msgq") and their removal.
    virtual void LabelKey(int key, uint16_t textId) = 0;
    virtual void ClearKey(int key) = 0;
    // Writes an activated warning to the echo channel, when echo is on.
    virtual void EchoWarning(const DisplayMessage& /*message*/) {}

    // Redraw for callers holding "msgs".
    void RedrawLocked();

private:
    void IndexKinds();
    void SetUpRotations();
    void ActivateLocked(DisplayMessage* m);
    status::StatusFlag* ClearLocked(DisplayMessage* m);
    DisplayMessage* Search(const DisplayMessage* from, bool forward) const;
    void SyncWarningIndicator();
    const std::vector<DisplayMessage*>& GetKind(bool warning) const {
        return warning ? warnings_ : tests_;
    }
    framework::EString ListText(uint32_t options, uint32_t mask) const;

    mutable framework::AMXSemaphore lock_{"msgs", framework::AMXSemaphore::kResource};
    framework::AMXMesgExchange keys_{"msgq", 10};
    std::unique_ptr<framework::AMXTask> task_;
    std::atomic<bool> stopping_{false};
    framework::NamedObjectList list_;
    std::vector<DisplayMessage*> warnings_; // in list order
    std::vector<DisplayMessage*> tests_;

    // Under "msgs".
    bool showingWarnings_ = false;
    int enableCount_ = 0;
    int testCount_ = 0;
    std::atomic<int> warningCount_{0}; // also read by the indicator sync
    DisplayMessage* currentTest_ = nullptr;
    DisplayMessage* currentWarning_ = nullptr;
    DisplayMessage* shown_ = nullptr;
};

} // namespace messages

} // namespace frontpanel
