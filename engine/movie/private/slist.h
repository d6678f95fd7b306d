// qv::SList: a singly linked list of fixed-size items copied by value into
// nodes drawn from the list's allocator. Each node is one block: the SNode
// object followed by the item bytes (as many as the list's item size).
//
// Invariants: head, tail and length are null, null and 0 together; otherwise
// the tail is the last node reached from the head and its next is null, and
// the length counts the nodes. One thread at a time; no lock of its own.
#pragma once

#include <cstdint>

#include "engine/core/memory/core_allocator.h"
#include "engine/movie/private/list_interfaces.h"

namespace qv {

class SNode : public IListNode {
  public:
    SNode() = default;
    void* GetDataPtr() override;
    int SetData(const void* item, unsigned size, ICloner* cloner) override;
    int GetData(void* item, unsigned size, ICloner* cloner) const override;
    IListNode* GetNext() const override { return next; }
    void SetNext(IListNode* node) override { next = node; }
    ~SNode() override = default;

  private:
    IListNode* next = nullptr;
};

// Compares two sort-array slots, each holding a node, by their items.
class SListSortExtractor : public IComparator {
  public:
    Relation Compare(const void* a, const void* b) override;
    IComparator* userComp = nullptr;
};

class SList : public IList {
  public:
    // Every field zero: the owner sets the item size and the allocator
    // before the first insertion.
    SList() = default;
    SList(Vy::Allocator::ICoreAllocator* allocator, unsigned itemSize, uint32_t tag);
    ~SList() override;
    SList(const SList&) = delete;
    SList& operator=(const SList&) = delete;

    void SetAllocator(Vy::Allocator::ICoreAllocator* allocator) override { mAllocator = allocator; }
    Vy::Allocator::ICoreAllocator* GetAllocator() const override { return mAllocator; }
    void SetItemSize(unsigned size) override { mItemSize = size; }
    unsigned GetItemSize() const override { return mItemSize; }
    void SetTag(uint32_t tag) override { mTag = tag; }
    uint32_t GetTag() const override { return mTag; }
    IListNode* GetHead() const override { return mHead; }
    IListNode* GetTail() const override { return mTail; }
    IListNode* GetNode(unsigned index) const override;
    IListNode* Find(const void* item, IComparator* comparator) const override;
    bool IsMember(const IListNode* node) const override;
    unsigned GetLength() const override { return mLength; }
    int Append(const IList* other, ICloner* cloner) override;
    int Append(const void* item, ICloner* cloner) override;
    int Prepend(const IList* other, ICloner* cloner) override;
    int Prepend(const void* item, ICloner* cloner) override;
    int InsertBefore(const IList* sublist, IListNode* beforeMe, ICloner* cloner) override;
    int InsertBefore(const void* item, IListNode* beforeMe, ICloner* cloner) override;
    int InsertAfter(const IList* sublist, IListNode* afterMe, ICloner* cloner) override;
    int InsertAfter(const void* item, IListNode* afterMe, ICloner* cloner) override;
    int InsertAt(const IList* sublist, unsigned index, ICloner* cloner) override;
    int InsertAt(const void* item, unsigned index, ICloner* cloner) override;
    int InsertSorted(const void* item, IComparator* comparator, ICloner* cloner) override;
    int Merge(const IList* sublist, IComparator* comparator, ICloner* cloner) override;
    int Remove(void* item, IComparator* comparator, IDestructor* destructor) override;
    int Remove(IListNode* node, IDestructor* destructor) override;
    void Clear(IDestructor* destructor) override;
    int Reverse() override;
    int Sort(ISorter* sorter, IComparator* comparator) override;
    int Permute(const unsigned* table) override;

    // The node's predecessor; null for the head.
    IListNode* GetPrev(const IListNode* node) const;

  private:
    // A new unlinked node holding `copySize` bytes of `item` (the rest of
    // the item bytes zero); null when it cannot be made or filled.
    IListNode* MakeNode(const void* item, unsigned copySize, ICloner* cloner);
    void FreeNode(IListNode* node);
    // Copies of every item of `other` chained in order; -1 (nothing kept)
    // when a node cannot be made.
    int MakeChain(const IList* other, ICloner* cloner, IListNode** first, IListNode** last);
    // Common checks of the sublist operations: 1 go on, 0 nothing to do, -1 fail.
    int CheckSublist(const IList* other, const char* largerMessage) const;
    // Links a ready chain at `index` (0..length) as InsertAt does.
    void SpliceAt(IListNode* first, IListNode* last, unsigned count, unsigned index);

    IListNode* mHead = nullptr;
    IListNode* mTail = nullptr;
    uint32_t mLength = 0;
    Vy::Allocator::ICoreAllocator* mAllocator = nullptr;
    uint32_t mItemSize = 0;
    uint32_t mTag = 0;  // kept for the owner, never read
};

}  // namespace qv
