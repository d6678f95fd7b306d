// Recycling of floats, integers and string values: a value whose count
// reaches zero goes back on its class's free list instead of to the general
// pool, and the next Create takes it from there. Values may die on any
// thread, so the shared list has its own spin lock; the simulation thread,
// where nearly every number is made and dies, keeps a second list that only
// it touches and that needs no lock. A value on a list keeps its type and
// header (count 0) and links through its own link field. Under
// AddressSanitizer a listed value is poisoned whole, as the pools poison
// their free blocks, so a use of a released value is reported; the list
// opens a value to read its link. The collector empties the lists before it
// walks the values.
#pragma once

#include <atomic>

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/core/kiv_spin_lock.h"
#include "kiv/script/core/kiv_threads.h"
#include "kiv/script/memory/pool_poison.h"
#include "kiv/script/value/kiv_delayed_release.h"

// `T` has a `T* mpNextFree` field and its type number as T::kType.
template <class T>
class KivFreeList {
  public:
    // A recycled value, or null when the list is empty. A recycled value is
    // born again: it waits on the delayed-release vector like a new one.
    T* Take() {
        T* value = TakeListed();
        return value != nullptr ? Reborn(value) : nullptr;
    }
    // A recycled value holding one reference for the caller, not waiting on
    // the vector; null when the list is empty.
    T* TakeHeld() {
        T* value = TakeListed();
        if (value != nullptr) value->SetCountUnshared(1);
        return value;
    }
    void Put(T* value) {
        if (KivIsSimulationThread()) {
            Close(value, mLocal);
            mLocal = value;
            ++mLocalCount;
            return;
        }
        KivSpinLockScope lock(mLock);
        Close(value, mHead.load(std::memory_order_relaxed));
        mHead.store(value, std::memory_order_relaxed);
        ++mCount;
    }
    // Frees every listed value (simulation thread).
    void Purge() {
        KivCheckSimulationThread();
        FreeAll(mLocal);
        mLocal = nullptr;
        mLocalCount = 0;
        T* list;
        {
            KivSpinLockScope lock(mLock);
            list = mHead.load(std::memory_order_relaxed);
            mHead.store(nullptr, std::memory_order_relaxed);
            mCount = 0;
        }
        FreeAll(list);
    }
    int32_t Count() {
        KivSpinLockScope lock(mLock);
        return mCount + mLocalCount;
    }

  private:
    T* TakeListed() {
        T* value = KivIsSimulationThread() ? mLocal : nullptr;
        if (value != nullptr) {
            mLocal = Open(value);
            --mLocalCount;
        } else {
            if (mHead.load(std::memory_order_relaxed) == nullptr) return nullptr;
            KivSpinLockScope lock(mLock);
            value = mHead.load(std::memory_order_relaxed);
            if (value == nullptr) return nullptr;
            mHead.store(Open(value), std::memory_order_relaxed);
            --mCount;
        }
        KIV_ASSERT_AS(value->getVtblIndex() == T::kType, T::kTypeCheckText);
        KIV_ASSERT_AS(value->getRefCount() == 0, T::kCountCheckText);
        return value;
    }
    static T* Reborn(T* value) {
        KivDelayedRelease::Defer(value);
        return value;
    }
    // Links the value to `next` and poisons it.
    static void Close(T* value, T* next) {
        value->mpNextFree = next;
        KivPoolPoison::Close(value, sizeof(T));
    }
    // Opens a listed value again; answers the value it linked to.
    static T* Open(T* value) {
        KivPoolPoison::Open(value, sizeof(T));
        T* next = value->mpNextFree;
        value->mpNextFree = nullptr;
        return next;
    }
    static void FreeAll(T* list) {
        while (list != nullptr) {
            T* next = Open(list);
            list->DestroyGCPointers();
            list->FreeBlock();
            list = next;
        }
    }

    KivSpinLock mLock;
    std::atomic<T*> mHead{nullptr};
    int32_t mCount = 0;
    // The simulation thread's own list.
    T* mLocal = nullptr;
    int32_t mLocalCount = 0;
};
