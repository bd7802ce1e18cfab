#include "framework/NamedObjectList.h"

#include "framework/FrontPanel.h"

#include <algorithm>
#include <atomic>

namespace framework {

NamedObjectList::NamedObjectList(Ownership ownership) : RootObjectList(ownership) {
    SetClassId(kClassId);
}

NamedObjectList::~NamedObjectList() {
    SetClassId(kClassId);
}

bool NamedObjectList::Edit(EditContext* context, uint32_t flags) {
    const bool changed = RootObjectList::Edit(context, flags);
    if (changed) BuildIndex(indexFlags_);
    return changed;
}

void NamedObjectList::BuildIndex(int flags) {
    byName_.clear();
    byId_.clear();
    // Cleared before the early return so that no index counts as built. Edit can pass indexFlags_
    // itself because flags is a copy.
    indexFlags_ = 0;
    indexCount_ = 0;
    // Indexing an empty list also forgets the requested kinds, so members added later are found by
    // scanning until BuildIndex is called with flags again.
    if (!(flags & (kNameIndex | kIdIndex)) || Count() == 0) return;
    std::vector<NamedObject*> members;
    members.reserve(static_cast<size_t>(Count()));
    for (NamedObject* m : Members<NamedObject>())
        members.push_back(m);
    if (flags & kNameIndex) {
        byName_ = members;
        // Must sort by the same comparison that FindByName searches with, or the binary search
        // would miss members.
        std::sort(byName_.begin(), byName_.end(), [](NamedObject* a, NamedObject* b) {
            return a->PrimaryName().Compare(b->PrimaryName()) < 0;
        });
    }
    if (flags & kIdIndex) {
        byId_ = members;
        std::sort(byId_.begin(), byId_.end(),
                  [](NamedObject* a, NamedObject* b) { return a->Id() < b->Id(); });
    }
    indexFlags_ = flags & (kNameIndex | kIdIndex);
    indexCount_ = Count();
    indexGeneration_ = Generation();
    indexEpoch_ = NamedObject::NameEpoch();
}

// An index is trusted only while no member was added or removed since it was
// built and, after any object anywhere was renamed or renumbered (loading a
// list names its new members), once it has been found still in order. That
// check runs once per change of names, so lookups stay searches.
bool NamedObjectList::IndexUsable(int bit) const {
    if (!(indexFlags_ & bit) || indexCount_ != Count() || indexGeneration_ != Generation())
        return false;
    std::atomic_ref<uint32_t> checked(indexEpoch_);
    const uint32_t epoch = NamedObject::NameEpoch();
    if (checked.load(std::memory_order_acquire) == epoch) return true;
    if (!IndexStillSorted()) return false;
    checked.store(epoch, std::memory_order_release);
    return true;
}

bool NamedObjectList::IndexStillSorted() const {
    for (size_t i = 1; i < byName_.size(); ++i)
        if (byName_[i - 1]->PrimaryName().Compare(byName_[i]->PrimaryName()) > 0) return false;
    for (size_t i = 1; i < byId_.size(); ++i)
        if (byId_[i - 1]->Id() > byId_[i]->Id()) return false;
    return true;
}

NamedObject* NamedObjectList::FindByName(const EString& name) const {
    if (IndexUsable(kNameIndex) && !byName_.empty()) {
        int lo = 0;
        int hi = static_cast<int>(byName_.size()) - 1;
        while (lo <= hi) {
            const int mid = (lo + hi) / 2;
            NamedObject* m = byName_[static_cast<size_t>(mid)];
            const int c = name.Compare(m->PrimaryName());
            if (c < 0)
                hi = mid - 1;
            else if (c > 0)
                lo = mid + 1;
            else
                return m;
        }
        return nullptr;
    }
    for (NamedObject* m : Members<NamedObject>())
        if (name.Compare(m->PrimaryName()) == 0) return m;
    return nullptr;
}

NamedObject* NamedObjectList::FindById(uint16_t id) const {
    if (IndexUsable(kIdIndex) && !byId_.empty()) {
        int lo = 0;
        int hi = static_cast<int>(byId_.size()) - 1;
        while (lo <= hi) {
            const int mid = (lo + hi) / 2;
            NamedObject* m = byId_[static_cast<size_t>(mid)];
            if (id < m->Id())
                hi = mid - 1;
            else if (id > m->Id())
                lo = mid + 1;
            else
                return m;
        }
        return nullptr;
    }
    for (NamedObject* m : Members<NamedObject>())
        if (m->Id() == id) return m;
    return nullptr;
}

// Steps the caller's iterator until Enter or Exit. On true it stands on the chosen member; on
// false it stays wherever the keys moved it.
bool NamedObjectList::SelectItem(DoubleListIterator& it, const EString& prompt) {
    constexpr int kWaitMs = 1000;
    bool moved = false;
    for (;;) {
        // Fetched again on each pass, so the selection ends if the panel services are gone.
        panel::Services* p = panel::Get();
        if (!p) return false;
        const bool prev = it.HasPrev();
        const bool next = it.HasNext();
        prev ? p->SetLabelText(0, 30354) : p->ClearLabels(0, 0); // "PREV"
        next ? p->SetLabelText(1, 11048) : p->ClearLabels(1, 1); // "NEXT"
        p->ClearLabels(2, 5);
        p->SetLabelText(panel::kEnterKey, 24926); // "ENTR"
        p->SetLabelText(panel::kExitKey, 51339);  // "EXIT"
        // The cast passes through RootObject because a direct cast from void* would skip any
        // base-to-derived pointer adjustment.
        auto* current = static_cast<NamedObject*>(static_cast<RootObject*>(it.Current()));
        p->ShowLine(prompt + ":" + (current ? current->Name(0) : EString()));
        // A result that matches no branch, such as key 0 without a previous item, redraws the
        // display and waits again.
        const int key = p->WaitKey(kWaitMs);
        if (key == 0 && prev) {
            it.Prev();
            moved = true;
        } else if (key == 1 && next) {
            it.Next();
            moved = true;
        } else if (key == panel::kEnterKey && current) {
            return true;
        } else if (key == panel::kExitKey || key == panel::kEnded) {
            // Beeps only when the user exits after moving; kEnded returns silently.
            if (moved && key == panel::kExitKey) p->Beep();
            return false;
        }
    }
}

NamedObjectIterator::NamedObjectIterator(DoubleList* list, const EString& pattern, int maxLevel,
                                         uint32_t nameFlags, bool mayStandPastEnd)
    : DoubleListIterator(list, mayStandPastEnd), pattern_(pattern), maxLevel_(maxLevel),
      nameFlags_(nameFlags) {
    // Called here and not left to the base constructor, because Accept is reached by virtual
    // dispatch only once the base is built, and it needs the filter fields set.
    First();
}

bool NamedObjectIterator::Accept(void* item) const {
    if (!item) return false;
    auto* obj = static_cast<NamedObject*>(static_cast<RootObject*>(item));
    if (obj->Level() > maxLevel_) return false;
    return pattern_.IsEmpty() || pattern_.Matches(obj->Name(nameFlags_));
}

} // namespace framework
