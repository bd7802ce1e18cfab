// The concentration field (row 0, columns 30 to 39 and the hidden columns
// 40 to 49): the task "ConcDispUpdate" cycling through target and actual
// gas, ozone and flow values.
#pragma once

#include "framework/AMXMesgExchange.h"
#include "framework/AMXTask.h"
#include "framework/Forward.h"
#include "frontpanel/messages/ConcDisplayMessages.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace frontpanel {

namespace messages {

class DisplayMessage;
class MessageDisplayManager;

// One entry's text split for the field.
struct ConcEntryText {
    framework::EString label, value, unit;
};
// Splits a message text ("T-GAS=50.0 PPB NO", "A-CAL=1.000 LPM").
ConcEntryText SplitConcText(const framework::EString& text, bool target);
// The escape sequence that shows one entry.
framework::EString ConcFieldText(const ConcEntryText& entry, int pair, bool blink);

class ConcDisplay {
public:
    static constexpr int kEntries = 8;
    enum Command : uint16_t {
        kRestart = framework::msgcode::conc::kRestart,
        kStart = framework::msgcode::conc::kStart,
        kStop = framework::msgcode::conc::kStop
    };

    ConcDisplay(MessageDisplayManager& manager, framework::TextOutput* console);
    ~ConcDisplay();

    // Whether the photometer's step suppression holds the ozone reading (the
    // actual ozone entry then blinks). Empty: never.
    void SetOzoneHeld(std::function<bool()> held);

    void CreateTask();
    framework::AMXTask* Task() const { return task_.get(); }
    void Start();   // command 1
    void Restart(); // command 0
    // Command 2; waits for the task's acknowledgement while it runs.
    void Stop();
    void StopTask();

    // Shows entry `index` (0..7) once; false when it is skipped.
    bool ShowEntry(int index);

private:
    using Message = ConcDisplayMessage;
    void GetBody();
    void Post(uint16_t command, void* ack);
    // Waits up to `ms` for a command; false when the cycle must start over
    // or end (restart, stop, kernel stop).
    bool Wait(int ms);
    bool Handle(const Message& m);
    bool Cycle();
    bool QuickPass();
    int NextShown(int from) const;
    bool OzoneActive() const;

    MessageDisplayManager& manager_;
    framework::TextOutput* const console_;
    framework::AMXMesgExchange queue_{"cupq", 10};
    std::unique_ptr<framework::AMXTask> task_;
    std::atomic<bool> stopping_{false};
    bool running_ = false; // task-side state
    DisplayMessage* messages_[kEntries] = {};
    DisplayMessage* targetO3_ = nullptr;
    mutable std::mutex heldMutex_;
    std::function<bool()> ozoneHeld_;
};

} // namespace messages

} // namespace frontpanel
