// An append-only list of Capacity inline elements that passes further
// elements on to overflow nodes taken from the job allocator on first need.
// Jobs and queued runs keep their dependencies and events in these, so
// that a run with a few of them allocates nothing.
#pragma once

#include <new>

#include "engine/jobs/job_allocator.h"
#include "engine/jobs/job_types.h"

namespace Vy::Jobs::Detail {

template <class T, int Capacity>
class BucketListNode {
  public:
    BucketListNode() = default;
    ~BucketListNode() { Clear(); }
    BucketListNode(const BucketListNode&) = delete;
    BucketListNode& operator=(const BucketListNode&) = delete;

    void Append(const T& element) {
        BucketListNode* node = this;
        while (node->mSize == Capacity) {
            if (node->mNext == nullptr) {
                void* memory = GetAllocator()->Alloc(sizeof(BucketListNode), "Vy::Jobs::Detail::BucketListNode", 0, 16);
                VY_ASSERT(memory != nullptr);
                if (memory == nullptr) return;
                node->mNext = ::new (memory) BucketListNode();
            }
            node = node->mNext;
        }
        node->mElements[node->mSize++] = element;
    }

    int GetSize() const {
        int size = 0;
        for (const BucketListNode* node = this; node != nullptr; node = node->mNext) size += node->mSize;
        return size;
    }

    // An index past the stored elements is a caller error: reported, and
    // answered with an empty element.
    const T& Get(int i) const {
        VY_ASSERT(i >= 0);
        const BucketListNode* node = this;
        while (i >= node->mSize && node->mNext != nullptr) {
            VY_ASSERT(node->mSize == Capacity);
            i -= node->mSize;
            node = node->mNext;
        }
        VY_ASSERT(i < node->mSize);
        // Past the end (or before it): an empty element, never memory outside the node.
        static const T kNone{};
        return i >= 0 && i < node->mSize ? node->mElements[i] : kNone;
    }

    template <class Action>
    void ForEach(Action action) const {
        for (const BucketListNode* node = this; node != nullptr; node = node->mNext) {
            for (int i = 0; i < node->mSize; ++i) action(node->mElements[i]);
        }
    }

    // Empties the list and frees its overflow nodes.
    void Clear() {
        BucketListNode* next = mNext;
        mNext = nullptr;
        mSize = 0;
        while (next != nullptr) {
            BucketListNode* after = next->mNext;
            next->mNext = nullptr;
            next->~BucketListNode();
            GetAllocator()->Free(next, sizeof(BucketListNode));
            next = after;
        }
    }

  private:
    T mElements[Capacity] = {};
    int32_t mSize = 0;
    BucketListNode* mNext = nullptr;
};

}  // namespace Vy::Jobs::Detail
