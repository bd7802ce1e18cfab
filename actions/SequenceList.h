// SequenceList: every stored sequence, the record "CONFIG/N480 SEQ-%04x",
// shared and exclusive access, running by name with nesting, the calendar
// timer ("SequenceTimer", timer "sqtm"), the contact-closure monitor
// ("CCInputMonitor") and the applying of uploaded scripts.
#pragma once

#include "actions/Sequence.h"
#include "framework/AMXSemaphore.h"
#include "framework/Forward.h"
#include "framework/NamedObjectList.h"
#include "storage/Forward.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace actions {

class ActionModule;
struct UploadResult;

// Progress display modes of a running sequence.
namespace progress {
constexpr int kStep = 100;
constexpr int kPercent = 101;
constexpr int kElapsed = 102;
constexpr int kRemaining = 103;
} // namespace progress

class SequenceList : public framework::NamedObjectList {
public:
    static constexpr uint16_t kClassId = 4510;
    static constexpr int kMaxDepth = 5;
    static constexpr int kAccessMs = 10000;
    static constexpr int kAccessStepMs = 100;
    static constexpr int kMonitorPeriodMs = 1000;

    explicit SequenceList(ActionModule& module);
    ~SequenceList() override;

    framework::EString EmptyText() const override;    // "END OF SEQUENCES"
    framework::EString DeletePrompt() const override; // "DELETE SEQUENCE?"
    framework::EString DeletedText() const override;  // "SEQUENCE DELETED"
    // The browser's insertion: a sequence with one STANDBY step and a free
    // name, its property list opened at once.
    framework::RootObject* CreateItem(bool first) override;

    bool AcquireShared(int timeoutMs);
    void ReleaseShared();
    bool AcquireExclusive(int timeoutMs);
    void ReleaseExclusive();

    void RunByName(ActionModule& module, const framework::EString& name);
    int Depth() const;

    void PrintList(framework::TextOutput& out, uint32_t flags);
    void PrintOne(framework::TextOutput& out, const framework::EString& name, uint32_t flags);
    bool Exists(const framework::EString& name);
    Sequence* Find(const framework::EString& name) const;

    Sequence* Current() const;
    void SetCurrent(Sequence* s);
    int ProgressMode() const;
    void SetProgressMode(int mode);

    // The record on `fs` (keyed by the action types and the gas list).
    void OpenRecord(storage::FileSystem& fs, uint16_t gasListChecksum);
    bool Store();
    // Missing or unreadable: the list stays as it is (empty at start-up).
    bool Load();
    // The record image, and loading from one (tests, fuzzing).
    void StoreTo(framework::Archive& archive);
    void LoadFrom(framework::Archive& archive);

    // Picks the next timed start from `now` (seconds since 1970); arms
    // "sqtm" for it plus one second when the timer exists, and updates
    // "AUTO_LED". Returns the seconds armed for (0 when none).
    uint32_t ArmTimer(uint32_t now);
    const framework::EString& NextTimed() const { return nextTimed_; }
    // The timer's expiry: starts the armed sequence, re-arms.
    void TimerExpired(uint32_t now);
    // One pass of the monitor with the closed contacts; the name started
    // (empty when none).
    framework::EString MonitorReading(uint16_t contacts);
    void UpdateAutoLamp();

    // The front panel edits a copy (so that the timer and the display read
    // a list that never changes under them): CopyTo fills `draft` with
    // copies of every sequence and the progress mode; TakeFrom replaces
    // this list's sequences by the draft's under "SEQS". The caller holds
    // exclusive access.
    void CopyTo(SequenceList& draft);
    void TakeFrom(SequenceList& draft);
    // A name that no sequence has, "0" when free, else the lowest free
    // number.
    framework::EString FreeName() const;

    // Applies a parsed upload under exclusive access and writes the reply.
    void ApplyUpload(UploadResult& upload, framework::TextOutput& out);

    // Creates the timer and both tasks; Start begins the monitor and arms
    // the timer; Stop ends both.
    void CreateTasks();
    void Start();
    void Stop();
    void WriteDefaultOutputs();

private:
    void MonitorLoop(framework::AMXTask& self);

    ActionModule& module_;
    mutable framework::AMXSemaphore lock_{"SEQS", framework::AMXSemaphore::kResource};
    framework::EString nextTimed_;
    std::unique_ptr<storage::ConfigRecord> record_;
    Sequence* current_ = nullptr;
    int depth_ = 0;
    int readers_ = 0;
    bool exclusive_ = false;
    bool restoreCC_ = false;
    int progressMode_ = progress::kStep;
    uint16_t lastContacts_ = 0;
    std::unique_ptr<framework::AMXTimer> timer_;
    std::unique_ptr<framework::AMXTask> timerTask_;
    std::unique_ptr<framework::AMXTask> monitorTask_;
};

} // namespace actions
