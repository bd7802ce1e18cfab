// RootObjectList: a list of RootObject members that it owns (deletes them)
// or, built with Ownership::Borrows, only holds;
// serializes them with their class ids, and browses them on the front panel.
#pragma once

#include "framework/DoubleList.h"
#include "framework/DoubleListIterator.h"
#include "framework/RootObject.h"

namespace framework {

// Whether a list deletes its members (when it is cleared or destroyed, or the
// browser deletes one) or only holds members that others own.
enum class Ownership { Owns, Borrows };

class RootObjectList : public RootObject, public DoubleList {
public:
    static constexpr uint16_t kClassId = 4987;

    explicit RootObjectList(Ownership ownership = Ownership::Owns);
    ~RootObjectList() override;

    void Print(TextOutput& channel, uint32_t flags) const override;
    void Serialize(Archive& archive) override;
    bool Edit(EditContext* context, uint32_t flags) override;

    virtual EString EmptyText() const;    // text 62294 "END OF LIST"
    virtual EString DeletePrompt() const; // text 39962 "DELETE?"
    virtual EString DeletedText() const;  // text 32055 "DELETED"
    virtual RootObject* CreateItem(bool first);
    virtual void Refresh() {}
    virtual bool Browse(DoubleListIterator& iterator, uint32_t flags);
    virtual void PrintItems(DoubleListIterator& iterator, TextOutput& channel,
                            uint32_t flags) const;

    // Empties the list, deleting the members it owns.
    void ClearList();
    Ownership MemberOwnership() const { return ownership_; }
    uint16_t MemberClassChecksum() const;
    uint16_t MemberIdChecksum() const;

    RootObject* At(DoubleListNode* node) const {
        return node ? static_cast<RootObject*>(node->item) : nullptr;
    }
    // Members are stored as RootObject pointers: these hide the untyped
    // DoubleList insertions so every pointer is converted to its base first.
    DoubleListNode* Append(RootObject* member) { return DoubleList::Append(member); }
    DoubleListNode* InsertAfter(RootObject* m, DoubleListNode* n) {
        return DoubleList::InsertAfter(m, n);
    }
    DoubleListNode* InsertBefore(RootObject* m, DoubleListNode* n) {
        return DoubleList::InsertBefore(m, n);
    }
    void Add(RootObject* member) { Append(member); }

    // Range-for over members.
    template <typename T = RootObject> class Range {
    public:
        struct It {
            DoubleListNode* n;
            T* operator*() const { return static_cast<T*>(static_cast<RootObject*>(n->item)); }
            It& operator++() {
                n = n->next;
                return *this;
            }
            bool operator!=(const It& o) const { return n != o.n; }
        };
        explicit Range(const DoubleList& l) : first_(l.FirstNode()) {}
        It begin() const { return {first_}; }
        It end() const { return {nullptr}; }

    private:
        DoubleListNode* first_;
    };
    template <typename T = RootObject> Range<T> Members() const { return Range<T>(*this); }

private:
    Ownership ownership_;

    void LabelBrowseKeys(DoubleListIterator& it, uint32_t flags);
    bool BrowseJump(DoubleListIterator& it);
    bool BrowseInsert(DoubleListIterator& it);
    bool BrowseDelete(DoubleListIterator& it);
};

} // namespace framework
