// DoubleList: a doubly linked list of item pointers. It never owns or deletes
// its items; it allocates and frees only its nodes. Null items are never
// stored. Every change advances a generation counter (index validity).
#pragma once

#include <cstdint>

namespace framework {

struct DoubleListNode {
    DoubleListNode* prev = nullptr;
    DoubleListNode* next = nullptr;
    void* item = nullptr;
};

class DoubleList {
public:
    DoubleList() = default;
    DoubleList(const DoubleList&) = delete;
    DoubleList& operator=(const DoubleList&) = delete;
    ~DoubleList();

    DoubleListNode* Append(void* item);
    DoubleListNode* InsertAfter(void* item, DoubleListNode* node);
    DoubleListNode* InsertBefore(void* item, DoubleListNode* node);
    void* Remove(DoubleListNode* node);
    void* RemoveItem(void* item);
    DoubleListNode* FindNode(const void* item) const;
    void* PopFront();
    void Clear();

    DoubleListNode* FirstNode() const { return first_; }
    DoubleListNode* LastNode() const { return last_; }
    int Count() const { return count_; }
    uint32_t Generation() const { return generation_; }

private:
    DoubleListNode* first_ = nullptr;
    DoubleListNode* last_ = nullptr;
    int count_ = 0;
    uint32_t generation_ = 0;
};

} // namespace framework
