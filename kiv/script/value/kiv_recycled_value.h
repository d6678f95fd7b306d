// Recycling of floats, integers and string values: a value whose count
// reaches zero goes back on its class's free list instead of to the general
// pool, and the next Create takes it from there. Each list has its own spin
// lock, since values may die on any thread. A value on a list keeps its type
// and header (count 0) and links through its own link field.
#pragma once

#include <atomic>

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/core/kiv_spin_lock.h"
#include "kiv/script/core/kiv_threads.h"
#include "kiv/script/value/kiv_delayed_release.h"

// `T` has a `T* mpNextFree` field and its type number as T::kType.
template <class T>
class KivFreeList {
  public:
    // A recycled value, or null when the list is empty. A recycled value is
    // born again: it waits on the delayed-release vector like a new one.
    T* Take() {
        if (mHead.load(std::memory_order_relaxed) == nullptr) return nullptr;
        T* value;
        {
            KivSpinLockScope lock(mLock);
            value = mHead.load(std::memory_order_relaxed);
            if (value == nullptr) return nullptr;
            mHead.store(value->mpNextFree, std::memory_order_relaxed);
            value->mpNextFree = nullptr;
            --mCount;
        }
        KIV_ASSERT_AS(value->getVtblIndex() == T::kType, T::kTypeCheckText);
        KIV_ASSERT_AS(value->getRefCount() == 0, T::kCountCheckText);
        KivDelayedRelease::Defer(value);
        return value;
    }
    void Put(T* value) {
        KivSpinLockScope lock(mLock);
        value->mpNextFree = mHead.load(std::memory_order_relaxed);
        mHead.store(value, std::memory_order_relaxed);
        ++mCount;
    }
    // Frees every listed value (simulation thread).
    void Purge() {
        KivCheckSimulationThread();
        T* list;
        {
            KivSpinLockScope lock(mLock);
            list = mHead.load(std::memory_order_relaxed);
            mHead.store(nullptr, std::memory_order_relaxed);
            mCount = 0;
        }
        while (list != nullptr) {
            T* next = list->mpNextFree;
            list->DestroyGCPointers();
            list->FreeBlock();
            list = next;
        }
    }
    int32_t Count() {
        KivSpinLockScope lock(mLock);
        return mCount;
    }

  private:
    KivSpinLock mLock;
    std::atomic<T*> mHead{nullptr};
    int32_t mCount = 0;
};
