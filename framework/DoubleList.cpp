#include "framework/DoubleList.h"

namespace framework {

DoubleList::~DoubleList() {
    Clear();
}

DoubleListNode* DoubleList::Append(void* item) {
    if (!item) return nullptr;
    auto* n = new DoubleListNode{last_, nullptr, item};
    if (last_)
        last_->next = n;
    else
        first_ = n;
    last_ = n;
    ++count_;
    ++generation_;
    return n;
}

DoubleListNode* DoubleList::InsertAfter(void* item, DoubleListNode* node) {
    // An empty list has no neighbour to insert beside, so its first item must come through Append.
    if (!item || !node || count_ == 0) return nullptr;
    auto* n = new DoubleListNode{node, node->next, item};
    if (node->next)
        node->next->prev = n;
    else
        last_ = n;
    node->next = n;
    ++count_;
    ++generation_;
    return n;
}

DoubleListNode* DoubleList::InsertBefore(void* item, DoubleListNode* node) {
    if (!item || !node || count_ == 0) return nullptr;
    auto* n = new DoubleListNode{node->prev, node, item};
    if (node->prev)
        node->prev->next = n;
    else
        first_ = n;
    node->prev = n;
    ++count_;
    ++generation_;
    return n;
}

void* DoubleList::Remove(DoubleListNode* node) {
    if (!node) return nullptr;
    if (node->prev)
        node->prev->next = node->next;
    else
        first_ = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        last_ = node->prev;
    // Read before the delete; after this call the caller's node pointer dangles.
    void* item = node->item;
    delete node;
    --count_;
    ++generation_;
    return item;
}

void* DoubleList::RemoveItem(void* item) {
    // An absent item gives a null node, so Remove changes nothing. Of duplicates, only the first
    // goes.
    return Remove(FindNode(item));
}

DoubleListNode* DoubleList::FindNode(const void* item) const {
    for (DoubleListNode* n = first_; n; n = n->next)
        if (n->item == item) return n;
    return nullptr;
}

void* DoubleList::PopFront() {
    return Remove(first_);
}

void DoubleList::Clear() {
    DoubleListNode* n = first_;
    while (n) {
        DoubleListNode* next = n->next;
        delete n;
        n = next;
    }
    first_ = last_ = nullptr;
    count_ = 0;
    ++generation_;
}

} // namespace framework
