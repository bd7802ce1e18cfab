// NamedObjectList: a list of NamedObjects (owning unless built with
// Ownership::Borrows; NamedObjectRefList is the borrowing one) with optional
// sorted name and ID indexes. A stale index (members added or removed since
// it was built, or out of order after a rename or renumbering) is never
// used: lookups scan instead.
#pragma once

#include "framework/NamedObject.h"
#include "framework/RootObjectList.h"

#include <vector>

namespace framework {

class NamedObjectList : public RootObjectList {
public:
    static constexpr uint16_t kClassId = 20404;
    static constexpr int kNameIndex = 0x1;
    static constexpr int kIdIndex = 0x2;

    explicit NamedObjectList(Ownership ownership = Ownership::Owns);
    ~NamedObjectList() override;

    bool Edit(EditContext* context, uint32_t flags) override;

    void BuildIndex(int flags);
    int IndexFlags() const { return indexFlags_; }
    NamedObject* FindByName(const EString& name) const;
    NamedObject* FindByName(const char* name) const { return FindByName(EString(name)); }
    NamedObject* FindById(uint16_t id) const;

    // Front-panel choice of one member.
    bool SelectItem(DoubleListIterator& iterator, const EString& prompt);

private:
    bool IndexUsable(int bit) const;
    bool IndexStillSorted() const;

    int indexFlags_ = 0;
    int indexCount_ = 0;
    uint32_t indexGeneration_ = 0;
    mutable uint32_t indexEpoch_ = 0; // the names' epoch the index was last checked at
    std::vector<NamedObject*> byName_;
    std::vector<NamedObject*> byId_;
};

// Accepts named items whose chosen name matches a wildcard pattern (empty
// matches all) and whose Level is at most the maximum level.
class NamedObjectIterator : public DoubleListIterator {
public:
    NamedObjectIterator(DoubleList* list, const EString& pattern = EString(), int maxLevel = 100,
                        uint32_t nameFlags = 0, bool mayStandPastEnd = false);
    bool Accept(void* item) const override;

private:
    EString pattern_;
    int maxLevel_;
    uint32_t nameFlags_;
};

} // namespace framework
