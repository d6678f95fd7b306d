// The movie library's private container interfaces: an abstract list of
// fixed-size items, its node, and the caller-supplied helpers that copy,
// compare, destroy and sort items. None of the helpers is owned by a list.
#pragma once

#include <cstdint>

#include "engine/core/memory/core_allocator.h"

namespace qv {

// -1: the first argument orders before the second; 0: equal; 1: after.
enum Relation : int { kRelationLess = -1, kRelationEqual = 0, kRelationGreater = 1 };

class ICloner {
  public:
    // -1 on failure.
    virtual int Clone(void* dest, const void* src, unsigned size) = 0;

  protected:
    ~ICloner() = default;
};

class IComparator {
  public:
    virtual Relation Compare(const void* a, const void* b) = 0;
    virtual ~IComparator() = default;
};

class IDestructor {
  public:
    // Called on an item's bytes before its node is freed.
    virtual void Destroy(void* item) = 0;

  protected:
    ~IDestructor() = default;
};

class ISorter {
  public:
    // Sorts `count` elements of `elementSize` bytes in place; 0 on success.
    virtual int Sort(void* base, unsigned count, unsigned elementSize, IComparator* comparator) = 0;

  protected:
    ~ISorter() = default;
};

class IListNode {
  public:
    virtual void* GetDataPtr() = 0;
    virtual int SetData(const void* item, unsigned size, ICloner* cloner) = 0;
    virtual int GetData(void* item, unsigned size, ICloner* cloner) const = 0;
    virtual IListNode* GetNext() const = 0;
    virtual void SetNext(IListNode* next) = 0;
    virtual ~IListNode() = default;
};

// Results are 0 for success and -1 for failure unless a comment says more.
class IList {
  public:
    virtual void SetAllocator(Vy::Allocator::ICoreAllocator* allocator) = 0;
    virtual Vy::Allocator::ICoreAllocator* GetAllocator() const = 0;
    virtual void SetItemSize(unsigned size) = 0;
    virtual unsigned GetItemSize() const = 0;
    virtual void SetTag(uint32_t tag) = 0;
    virtual uint32_t GetTag() const = 0;
    // Four reserved slots with no effect.
    virtual void Reserved0(uint32_t) {}
    virtual int Reserved1() { return 1; }
    virtual void Reserved2(uint32_t) {}
    virtual void Reserved3() {}
    virtual IListNode* GetHead() const = 0;
    virtual IListNode* GetTail() const = 0;
    virtual IListNode* GetNode(unsigned index) const = 0;
    virtual IListNode* Find(const void* item, IComparator* comparator) const = 0;
    virtual bool IsMember(const IListNode* node) const = 0;
    virtual unsigned GetLength() const = 0;
    virtual int Append(const IList* other, ICloner* cloner) = 0;
    virtual int Append(const void* item, ICloner* cloner) = 0;
    virtual int Prepend(const IList* other, ICloner* cloner) = 0;
    virtual int Prepend(const void* item, ICloner* cloner) = 0;
    virtual int InsertBefore(const IList* sublist, IListNode* beforeMe, ICloner* cloner) = 0;
    virtual int InsertBefore(const void* item, IListNode* beforeMe, ICloner* cloner) = 0;
    virtual int InsertAfter(const IList* sublist, IListNode* afterMe, ICloner* cloner) = 0;
    virtual int InsertAfter(const void* item, IListNode* afterMe, ICloner* cloner) = 0;
    virtual int InsertAt(const IList* sublist, unsigned index, ICloner* cloner) = 0;
    virtual int InsertAt(const void* item, unsigned index, ICloner* cloner) = 0;
    virtual int InsertSorted(const void* item, IComparator* comparator, ICloner* cloner) = 0;
    virtual int Merge(const IList* sublist, IComparator* comparator, ICloner* cloner) = 0;
    // Removes every node whose item compares equal; always 0.
    virtual int Remove(void* item, IComparator* comparator, IDestructor* destructor) = 0;
    virtual int Remove(IListNode* node, IDestructor* destructor) = 0;
    virtual void Clear(IDestructor* destructor) = 0;
    virtual int Reverse() = 0;
    // The sorter's result.
    virtual int Sort(ISorter* sorter, IComparator* comparator) = 0;
    // Moves the node at position i to position table[i].
    virtual int Permute(const unsigned* table) = 0;
    virtual ~IList() = default;
};

}  // namespace qv
