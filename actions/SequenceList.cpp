/*
 * Keeps the stored sequences, runs them by name and starts them from the calendar timer, from
 * contact closures or after an upload changes the list. Two locks work together: lock_ is held
 * briefly around the fields and list changes, while the reader count and exclusive_ flag it
 * protects give a run or an editor the list for a long time. Timer and monitor tasks do not run a
 * sequence themselves but submit an EXECSEQ step to the module. CreateTasks must come before the
 * tasks are used, which Start sees to.
 */
#include "actions/SequenceList.h"

#include "actions/ActionIO.h"
#include "actions/ActionModule.h"
#include "actions/OtherActions.h"
#include "actions/ScriptParser.h"
#include "framework/AMXTask.h"
#include "framework/AMXTimer.h"
#include "framework/Archive.h"
#include "framework/DateTime.h"
#include "framework/Format.h"
#include "framework/FormatFlags.h"
#include "framework/Kernel.h"
#include "framework/KernelStatus.h"
#include "framework/MemoryArchive.h"
#include "framework/TextLookup.h"
#include "framework/TextOutput.h"
#include "ids/TextStrings.h"
#include "settings/VariableIds.h"
#include "storage/ConfigRecord.h"
#include "storage/RecordName.h"
#include "storage/SerialArchive.h"

#include <memory>

namespace actions {

namespace {
constexpr int32_t kDualOutputOption = 0x80;
constexpr int kMonitorPriority = 111, kMonitorStack = 600;
constexpr int kTimerPriority = 113, kTimerStack = 700;
constexpr uint32_t kTimerMessage = 1;

uint32_t Now() {
    return framework::DateTime::Now().Seconds();
}
} // namespace

SequenceList::SequenceList(ActionModule& module) : module_(module) {
    SetClassId(kClassId);
}

SequenceList::~SequenceList() {
    // A draft used for editing never had its tasks created, so Stop checks each pointer before
    // using it.
    Stop();
    timer_.reset(); // its callback posts to the timer task: it goes first
}

framework::EString SequenceList::EmptyText() const {
    return framework::LookupText(ids::text::kEndOfSequences, 0);
}
framework::EString SequenceList::DeletePrompt() const {
    return framework::LookupText(ids::text::kDeleteSequence, 0);
}
framework::EString SequenceList::DeletedText() const {
    return framework::LookupText(ids::text::kSequenceDeleted, 0);
}

// Readers and the writer poll in 100 ms steps rather than block, so a
// writer waits for running sequences up to its budget.

bool SequenceList::AcquireShared(int timeoutMs) {
    // Tries first and sleeps afterwards, so a timeout of 0 still makes one attempt. With 100 ms
    // steps, a budget of 300 makes four attempts, at 300, 200, 100 and 0 left.
    for (int left = timeoutMs;; left -= kAccessStepMs) {
        {
            framework::SemaphoreLock hold(lock_);
            // A writer that is only waiting has already set exclusive_, so new readers are held
            // off and cannot keep it waiting without end.
            if (!exclusive_) {
                ++readers_;
                return true;
            }
        }
        if (left <= 0 || !framework::kernel::Sleep(kAccessStepMs)) return false;
    }
}

void SequenceList::ReleaseShared() {
    framework::SemaphoreLock hold(lock_);
    if (readers_ > 0) --readers_;
}

bool SequenceList::AcquireExclusive(int timeoutMs) {
    // One budget covers both phases: the time spent waiting for another writer is missing when
    // waiting for the readers.
    int left = timeoutMs;
    for (;; left -= kAccessStepMs) {
        {
            framework::SemaphoreLock hold(lock_);
            if (!exclusive_) {
                // Claims the list before the readers have left. From here on each failing path has
                // to take the claim back, or nobody could enter again.
                exclusive_ = true;
                break;
            }
        }
        if (left <= 0 || !framework::kernel::Sleep(kAccessStepMs)) return false;
    }
    for (;; left -= kAccessStepMs) {
        {
            framework::SemaphoreLock hold(lock_);
            // Success leaves exclusive_ set until ReleaseExclusive; the readers are checked before
            // the budget, so a list that is free at the last moment is still granted.
            if (readers_ == 0) return true;
            if (left <= 0) {
                exclusive_ = false;
                return false;
            }
        }
        if (!framework::kernel::Sleep(kAccessStepMs)) {
            framework::SemaphoreLock hold(lock_);
            exclusive_ = false;
            return false;
        }
    }
}

void SequenceList::ReleaseExclusive() {
    framework::SemaphoreLock hold(lock_);
    exclusive_ = false;
}

Sequence* SequenceList::Find(const framework::EString& name) const {
    return dynamic_cast<Sequence*>(FindByName(name));
}

Sequence* SequenceList::Current() const {
    framework::SemaphoreLock hold(lock_);
    return current_;
}

void SequenceList::SetCurrent(Sequence* s) {
    framework::SemaphoreLock hold(lock_);
    current_ = s;
}

int SequenceList::ProgressMode() const {
    framework::SemaphoreLock hold(lock_);
    return progressMode_;
}

void SequenceList::SetProgressMode(int mode) {
    framework::SemaphoreLock hold(lock_);
    // A value outside the range is ignored and the old mode stays, which covers a stored mode that
    // no longer fits.
    if (mode >= progress::kStep && mode <= progress::kRemaining) progressMode_ = mode;
}

int SequenceList::Depth() const {
    framework::SemaphoreLock hold(lock_);
    return depth_;
}

// Running by name.

void SequenceList::RunByName(ActionModule& m, const framework::EString& name) {
    // Sequences may run others, so this can be entered again from s->Run. The outermost call takes
    // shared access, sets the running state and undoes both; inner calls only count the depth.
    int depth = 0;
    {
        framework::SemaphoreLock hold(lock_);
        depth = depth_;
    }
    // Ends a chain of sequences that call each other, or one that calls itself. Nothing has been
    // taken yet, so nothing needs undoing.
    if (depth >= kMaxDepth) return;
    if (depth == 0) {
        // Inner calls must not ask for access again: a writer waiting for the outermost run has
        // already set exclusive_, and each would wait for the other until a budget ran out.
        if (!AcquireShared(kAccessMs)) return;
        // Set before the lamp is updated, since UpdateAutoLamp reads it to choose blinking.
        m.SetSequenceRunning(true);
        UpdateAutoLamp();
        framework::SemaphoreLock hold(lock_);
        restoreCC_ = false;
    }
    Sequence* s = nullptr;
    {
        framework::SemaphoreLock hold(lock_);
        ++depth_;
        s = Find(name);
        // Only ever switched on during a run, so one sequence with an output pattern at any depth
        // is enough to restore the defaults at the end.
        if (s && s->ccOutput.Enabled()) restoreCC_ = true;
    }
    // Run is called without lock_, so other tasks can still read the fields; the shared access
    // keeps the sequence from being deleted meanwhile. An unknown name submits a standby step
    // instead.
    if (s)
        s->Run(m, *this);
    else
        m.Submit(new StandbyAction(origin::kLocal), false);
    bool outermost = false, restore = false;
    {
        framework::SemaphoreLock hold(lock_);
        --depth_;
        outermost = depth_ == 0;
        restore = restoreCC_;
    }
    if (!outermost) return;
    if (restore) WriteDefaultOutputs();
    m.SetSequenceRunning(false);
    UpdateAutoLamp();
    // Forgotten before shared access is given back, because a writer may then delete the sequence
    // that current_ points to.
    SetCurrent(nullptr);
    ReleaseShared();
}

void SequenceList::WriteDefaultOutputs() {
    // When the setting does not parse as a pattern, the outputs stay as they are.
    CCPattern pattern;
    if (pattern.ParseDigits(
            module_.TextSetting(settings::varid::kDefCcOutput, framework::EString())))
        module_.IO().SetControlOutputs(pattern.Bits());
}

// Listings.

void SequenceList::PrintList(framework::TextOutput& out, uint32_t flags) {
    if (!AcquireShared(kAccessMs)) return;
    // The whole text is collected first and written after the release, so a slow channel does not
    // hold up a writer.
    framework::EString text;
    if (flags & framework::fmtflags::kRemoteForm) {
        text = "seqlistbegin\r\n";
        for (Sequence* s : Members<Sequence>())
            text += s->PrintText(flags);
        text += "seqlistend\r\n";
    } else if (Count() == 0) {
        text = "NO SEQUENCES DEFINED\r\n";
    } else {
        for (Sequence* s : Members<Sequence>())
            text += s->PrintText(flags);
    }
    ReleaseShared();
    out.WriteText(text);
}

void SequenceList::PrintOne(framework::TextOutput& out, const framework::EString& name,
                            uint32_t flags) {
    if (!AcquireShared(kAccessMs)) return;
    framework::EString text;
    if (Sequence* s = Find(name)) text = s->PrintText(flags);
    ReleaseShared();
    if (!text.IsEmpty()) out.WriteText(text);
}

bool SequenceList::Exists(const framework::EString& name) {
    if (!AcquireShared(kAccessMs)) return false;
    const bool found = Find(name) != nullptr;
    ReleaseShared();
    return found;
}

// The record.

void SequenceList::OpenRecord(storage::FileSystem& fs, uint16_t gasListChecksum) {
    // The record name follows from the action types and the gas list, so a changed set of either
    // normally leads to another record. For example 0x1234 ^ 0x00FF gives 0x12CB.
    const uint16_t key = module_.Types().MemberIdChecksum() ^ gasListChecksum;
    record_ = std::make_unique<storage::ConfigRecord>(
        fs, storage::KeyedRecordName("CONFIG", "SEQ", key, 1));
}

void SequenceList::StoreTo(framework::Archive& archive) {
    framework::RootObjectList::Serialize(archive);
    // The mode follows the list's own data, and LoadFrom has to read it in the same place.
    archive.WriteU16(static_cast<uint16_t>(ProgressMode()));
}

// Only sequences are created, and only those read whole are kept: a
// damaged record loads what comes before the damage.
void SequenceList::LoadFrom(framework::Archive& archive) {
    ClearList();
    const uint16_t id = archive.ReadU16();
    const int count = archive.ReadU16();
    if (archive.HasError() || id != kClassId) return;
    for (int i = 0; i < count; ++i) {
        // The class id is only peeked at: the seek goes back over its two bytes because the
        // sequence's Serialize reads it again.
        const uint16_t member = archive.ReadU16();
        if (archive.HasError() || member != Sequence::kClassId || !archive.SeekRelative(-2))
            return BuildIndex(kNameIndex);
        // Owned here until it has been read without error; a sequence cut short is deleted and
        // does not join the list.
        auto s = std::make_unique<Sequence>();
        s->Serialize(archive);
        if (archive.HasError()) return BuildIndex(kNameIndex);
        Append(s.release());
    }
    // A record that ends after the sequences still loads them and keeps the mode the list had.
    const uint16_t mode = archive.ReadU16();
    if (!archive.HasError()) SetProgressMode(mode);
    BuildIndex(kNameIndex);
}

void SequenceList::CopyTo(SequenceList& draft) {
    // The copy goes through the stored form, so the draft gets new objects and shares none with
    // this list. lock_ is needed only while writing the image, not while the draft reads it.
    framework::MemoryArchive image;
    {
        framework::SemaphoreLock hold(lock_);
        StoreTo(image);
    }
    framework::MemoryArchive in(image.Bytes());
    draft.LoadFrom(in);
}

void SequenceList::TakeFrom(SequenceList& draft) {
    // Read before this list's lock is taken, so the draft's own lock is already released by then.
    const int mode = draft.ProgressMode();
    framework::SemaphoreLock hold(lock_);
    ClearList();
    // The sequences themselves change lists, with no copying. Pointers to the old ones are invalid
    // after ClearList, which is why the caller must hold exclusive access.
    while (framework::RootObject* s = static_cast<framework::RootObject*>(draft.PopFront()))
        Append(s);
    draft.BuildIndex(0);
    progressMode_ = mode;
    BuildIndex(kNameIndex);
}

framework::EString SequenceList::FreeName() const {
    // Takes the lowest free number: with "0", "1" and "3" in use, "0" and "1" are found, "2" is
    // not, and "2" is returned.
    framework::EString name("0");
    for (int n = 1; Find(name); ++n)
        name = framework::FormatString("%d", n);
    return name;
}

bool SequenceList::Store() {
    // A list without OpenRecord, such as a draft, has no record and reports failure here.
    if (!record_) return false;
    return record_->Save([this](storage::SerialArchive& a) { StoreTo(a); },
                         storage::ConfigRecord::kStoreCreating) == 0;
}

bool SequenceList::Load() {
    if (!record_) return false;
    const int status = record_->Load([this](storage::SerialArchive& a) { LoadFrom(a); },
                                     storage::ConfigRecord::kLoadCreating);
    BuildIndex(kNameIndex);
    return status == 0;
}

// The calendar timer.

uint32_t SequenceList::ArmTimer(uint32_t now) {
    // Picks the enabled sequence that starts soonest, keeps its name in nextTimed_ and sets the
    // timer. Returns the seconds set, or 0 when no sequence is timed. It has to run again after
    // each change to the list.
    uint32_t best = 0;
    framework::EString name;
    {
        framework::SemaphoreLock hold(lock_);
        for (Sequence* s : Members<Sequence>()) {
            if (!s->timerEnabled) continue;
            const uint32_t left = s->SecondsToNextStart(now);
            // The empty name marks that nothing was found yet, as best starts at 0 and could not
            // tell. On equal times the earlier one in the list stays.
            if (name.IsEmpty() || left < best) {
                best = left;
                name = s->PrimaryName();
            }
        }
        // A name is kept and not a pointer, because the list may be changed before the timer
        // expires.
        nextTimed_ = name;
    }
    // The extra second makes the timer expire just after the start, so the next calculation finds
    // the following one. With sequences due in 40 and 25 seconds it is set to 26.
    if (timer_) {
        if (name.IsEmpty())
            timer_->StopTimer();
        else
            timer_->StartTimer(best + 1);
    }
    UpdateAutoLamp();
    return name.IsEmpty() ? 0 : best + 1;
}

void SequenceList::TimerExpired(uint32_t now) {
    std::unique_ptr<ExecSeqAction> run;
    {
        // The due name is taken before ArmTimer below replaces nextTimed_ with the following one.
        framework::SemaphoreLock hold(lock_);
        if (!nextTimed_.IsEmpty())
            run = std::make_unique<ExecSeqAction>(origin::kTimer, nextTimed_);
    }
    ArmTimer(now);
    if (!run) return;
    // With the dual output option, output A is selected first, so this step has to be submitted
    // ahead of the sequence.
    if (module_.FactoryOptions() & kDualOutputOption)
        module_.Submit(new SelectOutputAction(origin::kTimer, kOutputA), false);
    module_.Submit(run.release(), false);
}

void SequenceList::UpdateAutoLamp() {
    // Copied under the lock, which is released before the module and the lamp are called.
    bool timed = false;
    {
        framework::SemaphoreLock hold(lock_);
        timed = !nextTimed_.IsEmpty();
    }
    // A running sequence wins over an armed timer: blinking, then steadily on, then off.
    const int mode = module_.SequenceRunning() ? lampmode::kBlinking
                     : timed                   ? lampmode::kOn
                                               : lampmode::kOff;
    module_.IO().SetLamp(Lamp::Auto, mode);
}

// The contact-closure monitor.

framework::EString SequenceList::MonitorReading(uint16_t contacts) {
    if (contacts == lastContacts_) return framework::EString();
    // Remembered at once, so contacts that stay closed start a sequence a single time; they must
    // change before they can start one again.
    lastContacts_ = contacts;
    framework::EString name;
    if (!AcquireShared(kAccessMs)) return name;
    for (Sequence* s : Members<Sequence>()) {
        // The contacts must equal the whole pattern, not just include it, and the first enabled
        // match in list order wins.
        if (s->ccInput.Enabled() && s->ccInput.Bits() == contacts) {
            name = s->PrimaryName();
            break;
        }
    }
    ReleaseShared();
    if (name.IsEmpty()) return name;
    if (module_.FactoryOptions() & kDualOutputOption)
        module_.Submit(new SelectOutputAction(origin::kContact, kOutputA), false);
    module_.Submit(new ExecSeqAction(origin::kContact, name), false);
    return name;
}

void SequenceList::MonitorLoop(framework::AMXTask& self) {
    while (framework::kernel::IsRunning() && !self.StopRequested()) {
        MonitorReading(module_.IO().ReadContactInputs());
        // A failed sleep ends the loop. Otherwise a stop request is noticed within about one
        // period.
        if (!framework::kernel::Sleep(kMonitorPeriodMs)) return;
    }
}

void SequenceList::CreateTasks() {
    // The tasks are created once, so Start after Stop uses the same ones again.
    if (timerTask_) return;
    timerTask_ = std::make_unique<framework::AMXTask>(
        [this](framework::AMXTask&, const framework::TaskMessage& message) {
            if (!message.IsStart()) TimerExpired(Now());
        },
        "SequenceTimer", kTimerPriority, kTimerStack);
    // The callback only posts a message, which leaves the locking and submitting to the timer
    // task. It uses timerTask_, which therefore has to exist first.
    timer_ = std::make_unique<framework::AMXTimer>(
        "sqtm", [this](framework::AMXTimer&, void*) { timerTask_->PostValue(kTimerMessage); },
        false, 1, nullptr, true);
    monitorTask_ = std::make_unique<framework::AMXTask>(
        [this](framework::AMXTask& self, const framework::TaskMessage& message) {
            if (message.IsStart()) MonitorLoop(self);
        },
        "CCInputMonitor", kMonitorPriority, kMonitorStack);
}

void SequenceList::Start() {
    CreateTasks();
    WriteDefaultOutputs();
    // The task runs before the timer is set, so an expiry finds it ready. The monitor comes last,
    // when the default outputs are already written.
    timerTask_->Start();
    ArmTimer(Now());
    monitorTask_->Start();
}

void SequenceList::Stop() {
    // The source goes first: with the timer stopped, nothing new is posted to the task that is
    // stopped last.
    if (timer_) timer_->StopTimer();
    if (monitorTask_) monitorTask_->Stop(1000);
    if (timerTask_) timerTask_->Stop(1000);
}

// Uploads.

void SequenceList::ApplyUpload(UploadResult& upload, framework::TextOutput& out) {
    if (upload.kind == UploadKind::None) return;
    if (upload.kind == UploadKind::Delete && upload.deleteNames.empty()) {
        out.WriteText("No sequence name specified.\r\n");
        return;
    }
    // Errors counted here refuse the upload as a whole. The late errors reported at the end do
    // not: the sequences read before them are kept.
    if (upload.errors > 0) {
        out.WriteText(framework::FormatString("%d errors encountered. Sequence configuration not "
                                              "modified.\r\nErrors encountered at the following "
                                              "locations: %S\r\n",
                                              upload.errors, upload.locations));
        return;
    }
    // Waits for a running sequence to finish, because the changes below delete objects it may be
    // using.
    if (!AcquireExclusive(kAccessMs)) {
        out.WriteText("Unable to lock sequence configuration for exclusive access.\r\n");
        return;
    }
    framework::EString replies;
    bool changed = false;
    {
        // The timer reads the list under "SEQS" only: it changes under both.
        framework::SemaphoreLock hold(lock_);
        if (upload.kind == UploadKind::Delete) {
            for (const framework::EString& name : upload.deleteNames) {
                Sequence* s = Find(name);
                if (!s) {
                    replies += framework::FormatString("Sequence %S not found.\r\n", name);
                    continue;
                }
                // Taken out of the list before it is deleted, so the list does not keep a pointer
                // to a freed sequence.
                RemoveItem(static_cast<framework::RootObject*>(s));
                delete s;
                changed = true;
            }
        } else {
            // A full list replaces everything, and counts as a change even when it brings no
            // sequences. Other uploads are merged in.
            if (upload.kind == UploadKind::List) {
                ClearList();
                changed = true;
            }
            for (std::unique_ptr<Sequence>& s : upload.sequences) {
                // A sequence with a known name replaces the old one and moves to the end of the
                // list.
                if (Sequence* old = Find(s->PrimaryName())) {
                    RemoveItem(static_cast<framework::RootObject*>(old));
                    delete old;
                }
                Append(s.release());
                changed = true;
            }
            upload.sequences.clear();
        }
        if (changed) BuildIndex(kNameIndex);
    }
    // Written while access is still exclusive, so another writer cannot change the list during the
    // save.
    if (changed) Store();
    ReleaseExclusive();
    if (changed) {
        ArmTimer(Now());
        replies += "New sequence configuration stored.\r\n";
    }
    if (upload.lateErrors > 0)
        replies +=
            framework::FormatString("%d errors encountered. The sequences from there on were not "
                                    "stored.\r\nErrors encountered at the following locations: "
                                    "%S\r\n",
                                    upload.lateErrors, upload.lateLocations);
    out.WriteText(replies);
}

} // namespace actions
