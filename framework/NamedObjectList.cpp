#include "framework/NamedObjectList.h"

#include <algorithm>

NamedObjectList::NamedObjectList() {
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
    indexFlags_ = 0;
    indexCount_ = 0;
    if (!(flags & (kNameIndex | kIdIndex)) || Count() == 0) return;
    std::vector<NamedObject*> members;
    members.reserve(static_cast<size_t>(Count()));
    for (NamedObject* m : Members<NamedObject>())
        members.push_back(m);
    if (flags & kNameIndex) {
        byName_ = members;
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

// An index is trusted only while no member was added, removed, renamed or
// renumbered since it was built.
bool NamedObjectList::indexUsable(int bit) const {
    return (indexFlags_ & bit) && indexCount_ == Count() && indexGeneration_ == Generation() &&
           indexEpoch_ == NamedObject::NameEpoch();
}

NamedObject* NamedObjectList::FindByName(const EString& name) const {
    if (indexUsable(kNameIndex) && !byName_.empty()) {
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
    if (indexUsable(kIdIndex) && !byId_.empty()) {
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

// FIXME: the front-panel choice needs the keyboard driver.
bool NamedObjectList::SelectItem(DoubleListIterator&, const EString&) {
    return false;
}

NamedObjectIterator::NamedObjectIterator(DoubleList* list, const EString& pattern, int maxLevel,
                                         uint32_t nameFlags, bool mayStandPastEnd)
    : DoubleListIterator(list, mayStandPastEnd), pattern_(pattern), maxLevel_(maxLevel),
      nameFlags_(nameFlags) {
    First();
}

bool NamedObjectIterator::Accept(void* item) const {
    if (!item) return false;
    auto* obj = static_cast<NamedObject*>(static_cast<RootObject*>(item));
    if (obj->Level() > maxLevel_) return false;
    return pattern_.IsEmpty() || pattern_.Matches(obj->Name(nameFlags_));
}
