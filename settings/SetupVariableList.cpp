/*
 * Builds the settings from a definitions archive, overlays their stored values and writes changed
 * ones back. Definitions must load before values, because a value record finds its variable by ID.
 * Restored and changed variables gather in one changed list; NoteChange adds to it and arms a
 * timer, whose callback has SaveValues replace the whole stored record. One semaphore guards
 * loading, saving and the changed list; a variable calls NoteChange while already holding it, so
 * it has to allow nested taking by the same task. Lookup, printing and browsing take no lock here.
 */
#include "settings/SetupVariableList.h"

#include "framework/Archive.h"
#include "framework/FormatFlags.h"
#include "framework/MemoryArchive.h"
#include "framework/ObjectFramework.h"

#include <algorithm>
#include <atomic>

namespace settings {

namespace {
std::atomic<SetupVariableList*> gCurrent{nullptr};

// `context` is the list that passed itself to the timer in its constructor. The result is dropped
// here because the save observer receives it.
void SaveOnTimer(framework::AMXTimer&, void* context) {
    static_cast<SetupVariableList*>(context)->SaveValues();
}
} // namespace

SetupVariableList::SetupVariableList(std::unique_ptr<ValueStore> values)
    : semaphore_("SVar", framework::AMXSemaphore::kResource),
      timer_("SVar", SaveOnTimer, false, kSaveDelayMs, this), values_(std::move(values)) {
    SetClassId(kClassId);
}

SetupVariableList::~SetupVariableList() {
    // Stopped before the lock is taken, so that the timer starts no new save during the teardown.
    // Nothing is written here: an owner that needs the latest changes stored calls SaveValues
    // first.
    timer_.StopTimer();
    framework::SemaphoreLock lock(semaphore_); // waits for a save in progress
    changed_.clear();
    ClearList(); // while the semaphore and the changed list still exist
    SetupVariableList* self = this;
    // Clears the current list only if it is still this one; a list made current later stays in
    // place.
    gCurrent.compare_exchange_strong(self, nullptr);
}

SetupVariableList* SetupVariableList::Current() {
    return gCurrent.load();
}

void SetupVariableList::SetCurrent(SetupVariableList* list) {
    gCurrent.store(list);
}

// The factory flag is tested first, so it wins when both are set: 0x00C0 gives 102, 0x0080 gives
// 101, and neither flag gives 100.
int SetupVariableList::MaxLevel(uint32_t flags) {
    if (flags & kShowFactory) return SetupVariable::kLevelFactory;
    if (flags & kShowAdvanced) return SetupVariable::kLevelAdvanced;
    return SetupVariable::kLevelOrdinary;
}

// ---- definitions

void SetupVariableList::Serialize(framework::Archive& archive) {
    LoadDefinitions(archive);
}

void SetupVariableList::LoadDefinitions(framework::Archive& archive) {
    framework::SemaphoreLock lock(semaphore_);
    // Must precede the first LoadMember, because a new variable takes the current list as its
    // owner when it is constructed.
    SetCurrent(this);
    archive.SetMode(framework::Archive::kCreateMembers);
    const uint16_t listClass = archive.ReadU16();
    const int count = archive.ReadU16();
    if (!archive.HasError() && listClass == kClassId)
        for (int i = 0; i < count && LoadMember(archive); ++i) {
        }
    // Runs after an early stop too, so the definitions read up to that point are indexed.
    BuildIndex(kNameIndex | kIdIndex);
}

// Reads one definition; false when the stream cannot go on.
bool SetupVariableList::LoadMember(framework::Archive& archive) {
    const uint16_t classId = archive.ReadU16();
    // The class ID is only peeked at: stepping back its 2 bytes lets Serialize read the definition
    // from its start. Checking the ID before creating the object is also what makes the cast to
    // SetupVariable valid.
    if (archive.HasError() || !IsVariableClass(classId) || !archive.SeekRelative(-2)) return false;
    framework::RootObject* object = framework::CreateObject(classId);
    if (!object) return false;
    auto* variable = static_cast<SetupVariable*>(object);
    variable->Serialize(archive);
    // After a broken definition the position of the next one is unknown, so loading ends. One that
    // was read whole but is unusable leaves the stream at the next definition, so it can be
    // skipped. For a repeated ID or name the first definition stays.
    if (archive.HasError() || variable->DefinitionBroken()) {
        delete variable;
        return false;
    }
    if (!variable->DefinitionValid() || FindById(variable->Id()) ||
        FindByName(variable->PrimaryName())) {
        delete variable; // an unusable or repeated definition: skip it
        return true;
    }
    Append(variable);
    return true;
}

// ---- values record

void SetupVariableList::LoadValues() {
    if (!values_) return;
    framework::SemaphoreLock lock(semaphore_);
    std::vector<uint8_t> bytes;
    // A failed read or an oversized record leaves both the values and the changed list as they
    // were.
    if (!values_->Read(bytes) || bytes.size() > ValueStore::kMaxRecordSize) return;
    framework::MemoryArchive record(std::move(bytes));
    record.SetMode(0);
    // ApplyRecord refills the list with the variables it restores. They have to be in it because a
    // save replaces the whole record and would otherwise lose their stored values.
    changed_.clear();
    ApplyRecord(record);
}

// Walks the record: a count, a second word that is skipped, then the value records. With one
// boolean of size 6 the total is 10 bytes: start is 4, 6 bytes remain, the header takes 4 and the
// final seek moves 2 to the end.
void SetupVariableList::ApplyRecord(framework::MemoryArchive& record) {
    const int count = record.ReadU16();
    record.ReadU16();
    const int total = static_cast<int>(record.Bytes().size());
    for (int i = 0; i < count && !record.HasError(); ++i) {
        const int start = static_cast<int>(record.GetPosition());
        if (total - start < SetupVariable::kHeaderSize) return;
        const int size = record.ReadU16();
        const uint16_t id = record.ReadU16();
        // The size is the only way to the next record: a size that cannot be
        // true ends the load, keeping what was read so far.
        if (size < SetupVariable::kHeaderSize || size > total - start) return;
        // The value is copied without moving the position, so the seek below steps over it equally
        // when the ID is unknown or the value is refused.
        ApplyValue(record, size, id);
        if (!record.SeekRelative(size - SetupVariable::kHeaderSize)) return;
    }
}

// Hands the value bytes of one record (not advancing) to its variable.
void SetupVariableList::ApplyValue(framework::MemoryArchive& record, int size, uint16_t id) {
    SetupVariable* variable = FindVariable(id);
    if (!variable) return;
    // The position is just past the 4 header bytes, and ApplyRecord has checked that the size fits
    // the remaining bytes, so the copied range stays inside the record. A size of 8 copies 4
    // bytes.
    const auto begin = record.Bytes().begin() + static_cast<long>(record.GetPosition());
    framework::MemoryArchive value(
        std::vector<uint8_t>(begin, begin + (size - SetupVariable::kHeaderSize)));
    if (variable->LoadValueRecord(value, size) && !InChanged(variable))
        changed_.push_back(variable);
}

bool SetupVariableList::SaveValues() {
    bool ok = false;
    {
        framework::SemaphoreLock lock(semaphore_);
        framework::MemoryArchive record;
        record.SetMode(framework::Archive::kStoring);
        record.WriteU16(static_cast<uint16_t>(changed_.size()));
        record.WriteU16(0);
        // The changed list is not emptied after a save, since each write replaces the record and
        // must carry every value changed or restored so far.
        for (SetupVariable* variable : changed_)
            variable->StoreValueRecord(record);
        ok = values_ && values_->Write(record.Bytes());
    }
    std::function<void(bool)> observer;
    {
        framework::SemaphoreLock lock(semaphore_);
        observer = saveObserver_;
    }
    // Called with the semaphore released, on a copy taken under it, so a slow observer does not
    // hold up tasks that need the values.
    if (observer) observer(ok);
    return ok;
}

void SetupVariableList::SetSaveObserver(std::function<void(bool ok)> observer) {
    framework::SemaphoreLock lock(semaphore_);
    saveObserver_ = std::move(observer);
}

// ---- changes

bool SetupVariableList::InChanged(const SetupVariable* variable) const {
    // Compares IDs as well as pointers because records are keyed by ID, and one ID must not be
    // stored twice.
    return std::any_of(changed_.begin(), changed_.end(), [&](const SetupVariable* v) {
        return v == variable || v->Id() == variable->Id();
    });
}

void SetupVariableList::NoteChange(SetupVariable* variable) {
    framework::SemaphoreLock lock(semaphore_);
    if (!InChanged(variable)) changed_.push_back(variable);
    // Armed even when the variable is already listed, since its newer value needs saving as well.
    timer_.StartTimer(kSaveDelayMs);
}

// The changed list holds plain pointers, so a destroyed variable has to leave it before the next
// save walks it.
void SetupVariableList::Forget(SetupVariable* variable) {
    framework::SemaphoreLock lock(semaphore_);
    changed_.erase(std::remove(changed_.begin(), changed_.end(), variable), changed_.end());
}

std::vector<SetupVariable*> SetupVariableList::ChangedList() {
    framework::SemaphoreLock lock(semaphore_);
    return changed_;
}

// ---- listing, browsing and lookup

void SetupVariableList::Print(framework::TextOutput& channel, uint32_t flags) const {
    framework::NamedObjectIterator it(const_cast<SetupVariableList*>(this), framework::EString(),
                                      MaxLevel(flags), flags);
    PrintItems(it, channel, flags);
}

void SetupVariableList::PrintItems(framework::DoubleListIterator& iterator,
                                   framework::TextOutput& channel, uint32_t flags) const {
    for (void* item = iterator.First(); item; item = iterator.Next())
        static_cast<SetupVariable*>(static_cast<framework::RootObject*>(item))
            ->Print(channel, flags);
}

bool SetupVariableList::Edit(framework::EditContext*, uint32_t flags) {
    framework::NamedObjectIterator it(this, framework::EString(), MaxLevel(flags), flags);
    return Browse(it, flags | framework::fmtflags::kBrowseEdit | framework::fmtflags::kBrowseJump |
                          framework::fmtflags::kBrowsePrint);
}

// The cast relies on the list holding setup variables only, which LoadMember ensures by checking
// class IDs. A missing ID stays null through the cast.
SetupVariable* SetupVariableList::FindVariable(uint16_t id) const {
    return static_cast<SetupVariable*>(FindById(id));
}

SetupVariable* SetupVariableList::FindVariable(const framework::EString& name) const {
    return static_cast<SetupVariable*>(FindByName(name));
}

SetupVariable* SetupVariableList::AttachHandler(uint16_t id, SetupVariable::ChangeHandler handler) {
    SetupVariable* variable = FindVariable(id);
    if (variable) variable->SetChangeHandler(std::move(handler));
    return variable;
}

} // namespace settings
