/*
 * Keeps four actions in a fixed-order list and lets other threads read and replace them one at a
 * time under a mutex. Readers get copies and never a pointer into the list, while Remember builds
 * a fresh action and Replace swaps it in. Loading reads the stored image into copies, checks each
 * one and replaces the list's items only at the end. At start-up the object is built with
 * defaults, loaded from its record if there is a file system, and only then installed for others
 * to find.
 */
#include "actions/RememberedActions.h"

#include "actions/InstrumentPlant.h"
#include "framework/Archive.h"
#include "storage/ConfigRecord.h"
#include "storage/RecordName.h"
#include "storage/SerialArchive.h"

#include <atomic>
#include <cmath>

namespace actions {
namespace {

// Positions in list_. The constructor's appends, kSlotClass and the array in LoadFrom must all
// keep this order, because CopyOf casts by slot without a check.
enum Slot { kGenSlot, kGptSlot, kManualSlot, kSequenceSlot };

constexpr uint16_t kSlotClass[RememberedActions::kCount] = {classid::kGenerate, classid::kGpt,
                                                            classid::kManual, classid::kExecSeq};

// Generous bounds: above every controller and generator the instrument
// can carry, so that only values no editor can produce are refused.
constexpr float kMaxFlowLpm = 100.0f;
// One bound for both meanings of the value, mV of drive or ppb of ozone.
constexpr float kMaxOzoneValue = 10000.0f;

// Initialized at compile time, so it can be used no matter in which order other static objects are
// constructed.
constinit framework::ModuleSlot<RememberedActions> gSlot;

bool InRange(float v, float low, float high) {
    // NaN and infinities are refused explicitly, and both limits are allowed.
    return std::isfinite(v) && v >= low && v <= high;
}

bool PlausibleEntry(const GasEntry& e) {
    ActionPlant& plant = Plant();
    return InRange(e.fraction, 0.0f, 1.0f) && plant.KnowsUnit(e.unit) && plant.KnowsGas(e.gas);
}

// One entry, a total flow that is the default (not above 0) or a flow.
bool PlausibleGeneration(const GenAction& a) {
    // Exactly one entry is required because Remember keeps only the first.
    return a.Target().Count() == 1 && PlausibleEntry(a.Target().first) &&
           std::isfinite(a.TotalFlow()) && a.TotalFlow() <= kMaxFlowLpm;
}

// Accepts 1 to 64 bytes without control characters.
bool PlausibleName(const framework::EString& name) {
    if (name.IsEmpty() || name.Length() > RememberedActions::kMaxNameLength) return false;
    for (int i = 0; i < name.Length(); ++i) {
        // Through unsigned char, bytes from 0x80 up stay above 0x20 and pass; as a signed char
        // they would be negative and be refused.
        const auto c = static_cast<unsigned char>(name.c_str()[i]);
        if (c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

} // namespace

// Chooses the checks by class id, and the casts rely on that id matching the real type. Types that
// have no slot are refused.
bool PlausibleRemembered(const BasicAction& action) {
    switch (action.ClassId()) {
    case classid::kGenerate:
        return PlausibleGeneration(static_cast<const GenAction&>(action));
    case classid::kGpt: {
        const auto& g = static_cast<const GptAction&>(action);
        // A titration must pass the generation checks, have NO as its target and carry exactly one
        // ozone entry that really is O3.
        return PlausibleGeneration(g) && g.Target().first.gas == gascode::kNO &&
               g.Ozone().Count() == 1 && PlausibleEntry(g.Ozone().first) &&
               g.Ozone().first.gas == gascode::kO3;
    }
    case classid::kManual: {
        const auto& m = static_cast<const ManualAction&>(action);
        return Plant().KnowsGas(m.Gas()) && InRange(m.SourceFlow(), 0.0f, kMaxFlowLpm) &&
               InRange(m.DiluentFlow(), 0.0f, kMaxFlowLpm) && m.OzoneMode() >= o3mode::kOff &&
               m.OzoneMode() <= o3mode::kBench && InRange(m.OzoneValue(), 0.0f, kMaxOzoneValue);
    }
    case classid::kExecSeq:
        return PlausibleName(static_cast<const ExecSeqAction&>(action).SequenceName());
    default:
        return false;
    }
}

RememberedActions::RememberedActions() {
    list_.Append(new GenAction());
    list_.Append(new GptAction());
    list_.Append(new ManualAction());
    list_.Append(new ExecSeqAction(origin::kLocal, framework::EString("0")));
}

RememberedActions::~RememberedActions() = default;

// T must be the type kept in that slot. The lock is held while copying so that Replace cannot
// delete the item halfway through.
template <typename T> std::unique_ptr<T> RememberedActions::CopyOf(int slot) const {
    std::lock_guard<std::mutex> lock(mutex_);
    framework::DoubleListNode* n = list_.FirstNode();
    for (int i = 0; i < slot && n; ++i)
        n = n->next;
    return std::make_unique<T>(*static_cast<T*>(list_.At(n)));
}

// Takes ownership of action, which must come from new and fit the slot's type. The old item is
// deleted under the lock, and the node is reused so that the order stays as it is.
void RememberedActions::Replace(int slot, BasicAction* action) {
    action->SetOrigin(origin::kLocal);
    std::lock_guard<std::mutex> lock(mutex_);
    framework::DoubleListNode* n = list_.FirstNode();
    for (int i = 0; i < slot && n; ++i)
        n = n->next;
    delete list_.At(n);
    n->item = static_cast<framework::RootObject*>(action);
}

std::unique_ptr<GenAction> RememberedActions::Generation() const {
    return CopyOf<GenAction>(kGenSlot);
}
std::unique_ptr<GptAction> RememberedActions::Titration() const {
    return CopyOf<GptAction>(kGptSlot);
}
std::unique_ptr<ManualAction> RememberedActions::Manual() const {
    return CopyOf<ManualAction>(kManualSlot);
}
std::unique_ptr<ExecSeqAction> RememberedActions::SequenceRun() const {
    return CopyOf<ExecSeqAction>(kSequenceSlot);
}

void RememberedActions::Remember(const GenAction& a) {
    Replace(kGenSlot, new GenAction(origin::kLocal, a.Target().first, a.TotalFlow()));
}
void RememberedActions::Remember(const GptAction& a) {
    Replace(kGptSlot,
            new GptAction(origin::kLocal, a.Target().first, a.Ozone().first, a.TotalFlow()));
}
// Rebuilt from the values alone, so the measure flag and the display position of the edited action
// are not carried over.
void RememberedActions::Remember(const ManualAction& a) {
    Replace(kManualSlot, new ManualAction(origin::kLocal, a.Gas(), a.SourceFlow(), a.DiluentFlow(),
                                          a.OzoneMode(), a.OzoneValue()));
}
void RememberedActions::Remember(const ExecSeqAction& a) {
    Replace(kSequenceSlot, new ExecSeqAction(origin::kLocal, a.SequenceName()));
}

// The key is part of the record's name, so a changed gas list or set of classes leads to a
// different record. For example 0x1234 with version 1 gives 0x1235, and a gas checksum of 0x00FF
// makes it 0x12CA.
uint16_t RememberedActions::RecordKey(uint16_t gasIdChecksum) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<uint16_t>((list_.MemberClassChecksum() ^ kRecordVersion) ^ gasIdChecksum);
}

// Switches the archive to storing for the list and then restores the caller's mode. The lock
// covers only the serializing.
void RememberedActions::StoreTo(framework::Archive& archive) {
    const int mode = archive.Mode();
    archive.SetMode(framework::Archive::kStoring);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        list_.Serialize(archive);
    }
    archive.SetMode(mode);
}

// The in-place image read into copies, which replace the remembered
// actions only when the whole image is sound.
bool RememberedActions::LoadFrom(framework::Archive& archive) {
    const int mode = archive.Mode();
    archive.SetMode(0);
    const uint16_t listId = archive.ReadU16();
    const uint16_t count = archive.ReadU16();
    bool sound =
        !archive.HasError() && listId == framework::RootObjectList::kClassId && count == kCount;
    // The getters lock the mutex themselves and it is not recursive, so it must not be held here.
    std::unique_ptr<BasicAction> loaded[kCount] = {Generation(), Titration(), Manual(),
                                                   SequenceRun()};
    for (int i = 0; sound && i < kCount; ++i) {
        const uint16_t id = archive.ReadU16();
        // The class id is read ahead to confirm the slot's type, then the position goes back by
        // its 2 bytes so that Serialize starts at the id.
        sound = !archive.HasError() && id == kSlotClass[i] && archive.SeekRelative(-2);
        if (!sound) break;
        loaded[i]->Serialize(archive);
        sound = !archive.HasError() && PlausibleRemembered(*loaded[i]);
    }
    archive.SetMode(mode);
    // Nothing has been replaced up to this point, so a failed image leaves the remembered actions
    // as they were.
    if (!sound) return false;
    for (int i = 0; i < kCount; ++i)
        Replace(i, loaded[i].release());
    return true;
}

// Fixes the record's name from the key as it is now; Store and Load return false until this has
// been called.
void RememberedActions::OpenRecord(storage::FileSystem& fs, uint16_t gasIdChecksum) {
    record_ = std::make_unique<storage::ConfigRecord>(
        fs, storage::KeyedRecordName("CONFIG", "CHST", RecordKey(gasIdChecksum), 0));
}

bool RememberedActions::Store() {
    if (!record_) return false;
    return record_->Save([this](storage::SerialArchive& a) { StoreTo(a); }) == 0;
}

bool RememberedActions::Load() {
    if (!record_) return false;
    bool sound = false;
    const int status =
        record_->Load([this, &sound](storage::SerialArchive& a) { sound = LoadFrom(a); });
    // Both are needed: the record may be read without error and still hold an unsound image, and
    // sound stays false if the callback never runs.
    return status == 0 && sound;
}

framework::ModuleSlot<RememberedActions>& RememberedSlot() {
    return gSlot;
}

RememberedActions* Remembered() {
    return gSlot.Get();
}

// Lets go of the owner's earlier object before the new one is built. The result of Load is not
// needed, since a failed load leaves the defaults in place.
RememberedActions& InitRememberedActions(framework::ModuleOwner<RememberedActions>& owner,
                                         storage::FileSystem* fs) {
    owner.Reset();
    auto made = std::make_unique<RememberedActions>();
    if (fs) {
        made->OpenRecord(*fs, GasListChecksum());
        made->Load();
    }
    return owner.Install(std::move(made)); // published once loaded
}

} // namespace actions
