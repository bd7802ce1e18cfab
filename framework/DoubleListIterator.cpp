#include "framework/DoubleListIterator.h"

namespace framework {

DoubleListIterator::DoubleListIterator(DoubleList* list, bool mayStandPastEnd)
    : list_(list), pastEnd_(mayStandPastEnd) {
    First();
}

bool DoubleListIterator::Accept(void*) const {
    return true;
}

void* DoubleListIterator::Next() {
    if (!node_) return nullptr;
    // The search runs on locals, so a failed one leaves the position alone unless past-end
    // standing is allowed.
    DoubleListNode* n = node_->next;
    int i = index_ + 1;
    for (; n; n = n->next, ++i) {
        if (Accept(n->item)) {
            node_ = n;
            index_ = i;
            return n->item;
        }
    }
    if (pastEnd_) {
        node_ = nullptr;
        index_ = list_ ? list_->Count() : 0;
    }
    return nullptr;
}

void* DoubleListIterator::Prev() {
    if (!list_) return nullptr;
    DoubleListNode* n;
    int i;
    if (!node_) {
        n = list_->LastNode();
        i = list_->Count() - 1;
    } else {
        n = node_->prev;
        i = index_ - 1;
    }
    for (; n; n = n->prev, --i) {
        if (Accept(n->item)) {
            node_ = n;
            index_ = i;
            return n->item;
        }
    }
    return nullptr;
}

void* DoubleListIterator::First() {
    node_ = list_ ? list_->FirstNode() : nullptr;
    index_ = 0;
    if (node_ && !Accept(node_->item) && !Next()) {
        node_ = nullptr;
        index_ = 0;
    }
    return Current();
}

void* DoubleListIterator::Last() {
    node_ = list_ ? list_->LastNode() : nullptr;
    index_ = list_ ? list_->Count() - 1 : 0;
    if (node_ && !Accept(node_->item) && !Prev()) {
        node_ = nullptr;
        index_ = 0;
    }
    // An empty list gave an index of -1 above.
    if (!node_) index_ = 0;
    return Current();
}

bool DoubleListIterator::HasNext() {
    // Next moves the iterator on success, and on failure may send it past the end, so the position
    // is put back.
    const Position saved = SavePosition();
    const bool found = Next() != nullptr;
    node_ = saved.node;
    index_ = saved.index;
    return found;
}

bool DoubleListIterator::HasPrev() {
    const Position saved = SavePosition();
    const bool found = Prev() != nullptr;
    node_ = saved.node;
    index_ = saved.index;
    return found;
}

void* DoubleListIterator::Goto(int number) {
    if (!list_) return nullptr;
    const int t = number - base_;
    const int count = list_->Count();
    // With base 1 and five items, Goto(4) gives t = 3, three links from the first node. An index
    // out of range leaves the position unchanged, except Count() when past-end standing is
    // allowed.
    const bool before = t >= 0 && t < index_;
    const bool after = t > index_ && t < count;
    if (before || after) {
        DoubleListNode* n = list_->FirstNode();
        for (int i = 0; n && i < t; ++i)
            n = n->next;
        node_ = n;
        index_ = t;
    } else if (t == count && pastEnd_) {
        node_ = nullptr;
        index_ = count;
        return nullptr;
    } else {
        return Current();
    }
    // Prefers a later accepted item, then the nearest earlier one. If Next went past the end, Prev
    // restarts from the last node.
    if (node_ && !Accept(node_->item) && !Next()) Prev();
    return Current();
}

void* DoubleListIterator::Find(const void* item) {
    if (!list_ || !item) return nullptr;
    int i = 0;
    for (DoubleListNode* n = list_->FirstNode(); n; n = n->next, ++i) {
        if (n->item == item) {
            node_ = n;
            index_ = i;
            return n->item;
        }
    }
    return nullptr;
}

void* DoubleListIterator::RemoveCurrent() {
    if (!list_ || !node_) return nullptr;
    DoubleListNode* next = node_->next;
    DoubleListNode* prev = node_->prev;
    void* item = list_->Remove(node_);
    // The following node slides into the removed index, so index_ stays. Removing the last of
    // three steps back from 2 to 1, unless past-end standing is allowed.
    if (next) {
        node_ = next;
    } else if (!pastEnd_ && prev) {
        node_ = prev;
        --index_;
    } else if (pastEnd_) {
        node_ = nullptr;
        index_ = list_->Count();
    } else {
        node_ = nullptr;
        index_ = 0;
    }
    return item;
}

void DoubleListIterator::InsertAfter(void* item) {
    if (!list_ || !item) return;
    if (!node_) {
        node_ = list_->Append(item);
        index_ = list_->Count() - 1;
        return;
    }
    node_ = list_->InsertAfter(item, node_);
    ++index_;
}

void DoubleListIterator::InsertBefore(void* item) {
    if (!list_ || !item) return;
    if (!node_) {
        node_ = list_->Append(item);
        index_ = list_->Count() - 1;
        return;
    }
    // The new node takes over the current index.
    node_ = list_->InsertBefore(item, node_);
}

void* DoubleListIterator::RestorePosition(const Position& saved) {
    // Only the list is compared, so the saved node must still be in it.
    if (saved.list == list_) {
        node_ = saved.node;
        index_ = saved.index;
    }
    return Current();
}

DoubleListIteratorFunc::DoubleListIteratorFunc(DoubleList* list, Predicate pred,
                                               bool mayStandPastEnd)
    : DoubleListIterator(list, mayStandPastEnd), pred_(pred) {
    // While the base constructor runs, virtual calls reach the base Accept, so the filtered start
    // has to be found here.
    First();
}

bool DoubleListIteratorFunc::Accept(void* item) const {
    return pred_ && item && pred_(item);
}

} // namespace framework
