// DoubleListIterator: a position in a DoubleList with a filter (Accept),
// a number base for numbered items, and optionally a place past the end.
#pragma once

#include "framework/DoubleList.h"

namespace framework {

class DoubleListIterator {
public:
    struct Position {
        const DoubleList* list = nullptr;
        DoubleListNode* node = nullptr;
        int index = 0;
    };

    explicit DoubleListIterator(DoubleList* list, bool mayStandPastEnd = false);
    virtual ~DoubleListIterator() = default;

    // Filters items; the base accepts every item. Derived constructors call
    // First() again once their filter is set up.
    virtual bool Accept(void* item) const;

    void* First();
    void* Last();
    void* Next();
    void* Prev();
    void* Current() const { return node_ ? node_->item : nullptr; }
    bool HasNext();
    bool HasPrev();
    void* Goto(int number);
    void* Find(const void* item);
    void* RemoveCurrent();
    void InsertAfter(void* item);
    void InsertBefore(void* item);
    Position SavePosition() const { return {list_, node_, index_}; }
    void* RestorePosition(const Position& saved);

    int Index() const { return index_; }
    int NumberBase() const { return base_; }
    void SetNumberBase(int base) { base_ = base; }
    bool MayStandPastEnd() const { return pastEnd_; }
    DoubleList* List() const { return list_; }

private:
    DoubleList* list_;
    DoubleListNode* node_ = nullptr;
    int base_ = 0;
    int index_ = 0;
    bool pastEnd_;
};

// Accepts the items for which the predicate is true; a null predicate
// accepts nothing.
class DoubleListIteratorFunc : public DoubleListIterator {
public:
    using Predicate = bool (*)(void* item);
    DoubleListIteratorFunc(DoubleList* list, Predicate pred, bool mayStandPastEnd = false);
    bool Accept(void* item) const override;

private:
    Predicate pred_;
};

} // namespace framework
