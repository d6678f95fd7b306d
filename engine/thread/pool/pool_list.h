// The thread pool's doubly linked lists: nodes from the thread library's
// allocator around a sentinel link, with a count. Not thread safe: the
// pool's mutex guards every list.
#pragma once

#include <cstddef>
#include <new>

#include "engine/thread/thread_allocator.h"

namespace Vy::Thread::Detail {

template <class T>
class PoolList {
  public:
    struct Link {
        Link* mpPrev;
        Link* mpNext;
    };
    struct Node : Link {
        T mValue;
    };

    PoolList() { mSentinel.mpPrev = mSentinel.mpNext = &mSentinel; }
    ~PoolList() { clear(); }
    PoolList(const PoolList&) = delete;
    PoolList& operator=(const PoolList&) = delete;

    bool empty() const { return mnCount == 0; }
    size_t size() const { return mnCount; }
    Link* begin() { return mSentinel.mpNext; }
    Link* end() { return &mSentinel; }
    static T& value(Link* link) { return static_cast<Node*>(link)->mValue; }
    T& front() { return value(mSentinel.mpNext); }

    // False when no memory is left; the list is then unchanged.
    bool push_back(const T& item) {
        void* memory = Allocate(sizeof(Node), "Vy::Thread::ThreadPool list node");
        if (memory == nullptr) return false;
        Node* node = ::new (memory) Node{{mSentinel.mpPrev, &mSentinel}, item};
        mSentinel.mpPrev->mpNext = node;
        mSentinel.mpPrev = node;
        ++mnCount;
        return true;
    }
    void erase(Link* link) {
        link->mpPrev->mpNext = link->mpNext;
        link->mpNext->mpPrev = link->mpPrev;
        --mnCount;
        Node* node = static_cast<Node*>(link);
        node->~Node();
        Free(node, sizeof(Node));
    }
    void pop_front() { erase(mSentinel.mpNext); }
    Link* find(const T& item) {
        for (Link* link = begin(); link != end(); link = link->mpNext) {
            if (value(link) == item) return link;
        }
        return end();
    }
    void clear() {
        while (!empty()) pop_front();
    }

  private:
    Link mSentinel;
    size_t mnCount = 0;
};

}  // namespace Vy::Thread::Detail
