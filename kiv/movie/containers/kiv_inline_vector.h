// KivInlineVector: a vector with room for two elements inside the object;
// a third moves the elements to a pool array. Growth doubles the capacity
// (or takes the new size when larger); a heap array holds one spare empty
// element past its capacity. Out-of-range access is reported and refused.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/memory/kiv_runtime_pools.h"

template <typename T>
class KivInlineVector {
  public:
    KivInlineVector() = default;
    ~KivInlineVector() {
        clear();
        FreeArray();
    }
    KivInlineVector(const KivInlineVector&) = delete;
    KivInlineVector& operator=(const KivInlineVector&) = delete;

    uint32_t size() const { return mSize; }
    uint32_t capacity() const { return mCapacity; }
    bool empty() const { return mSize == 0; }
    bool IsInline() const { return mElements == Inline(); }
    T* begin() { return mElements; }
    T* end() { return mElements + mSize; }
    const T* begin() const { return mElements; }
    const T* end() const { return mElements + mSize; }

    T& operator[](uint32_t index) {
        KIV_ASSERT_AS(index < mSize, "expression && \"Trying to dereference an invalid iterator\"");
        return mElements[index < mSize ? index : 0];
    }

    // False when the pool refuses the growth (the vector is unchanged).
    bool push_back(const T& value) { return insert(mSize, value); }
    bool insert(uint32_t at, const T& value) {
        KIV_ASSERT_AS(at <= mSize, "expression && \"Iterators are not in same range\"");
        if (at > mSize) return false;
        if (mSize + 1 > mCapacity) {
            const uint32_t grown = mCapacity * 2 > mSize + 1 ? mCapacity * 2 : mSize + 1;
            if (!reserve(grown)) return false;
        }
        new (&mElements[mSize]) T();
        for (uint32_t i = mSize; i > at; --i) mElements[i] = std::move(mElements[i - 1]);
        mElements[at] = value;
        ++mSize;
        return true;
    }
    void erase(uint32_t at) {
        KIV_ASSERT_AS(at < mSize, "expression && \"Trying to dereference an invalid iterator\"");
        if (at >= mSize) return;
        for (uint32_t i = at; i + 1 < mSize; ++i) mElements[i] = std::move(mElements[i + 1]);
        mElements[--mSize].~T();
    }
    bool contains(const T& value) const {
        for (uint32_t i = 0; i < mSize; ++i) {
            if (mElements[i] == value) return true;
        }
        return false;
    }
    void clear() {
        for (uint32_t i = 0; i < mSize; ++i) mElements[i].~T();
        mSize = 0;
    }

    // Room for n elements: a pool array of n + 1 (the spare stays empty).
    bool reserve(uint32_t n) {
        if (n <= mCapacity) return true;
        if (n <= 1) {
            mCapacity = n;
            return true;
        }
        T* grown = static_cast<T*>(KivAllocateSized(sizeof(T) * (n + 1ull)));
        if (grown == nullptr) return false;
        for (uint32_t i = 0; i < mSize; ++i) {
            new (&grown[i]) T(std::move(mElements[i]));
            mElements[i].~T();
        }
        new (&grown[mSize]) T();  // the spare past the elements
        grown[mSize].~T();
        FreeArray();
        mElements = grown;
        mCapacity = n;
        return true;
    }

    // Exchanges contents; inline elements are moved across.
    void swap(KivInlineVector& other) {
        if (!IsInline() && !other.IsInline()) {
            std::swap(mElements, other.mElements);
            std::swap(mSize, other.mSize);
            std::swap(mCapacity, other.mCapacity);
            return;
        }
        KivInlineVector temp;
        temp.MoveFrom(other);
        other.MoveFrom(*this);
        MoveFrom(temp);
    }

  private:
    T* Inline() { return reinterpret_cast<T*>(mInline); }
    const T* Inline() const { return reinterpret_cast<const T*>(mInline); }
    void FreeArray() {
        if (!IsInline()) KivFreeSized(mElements);
        mElements = Inline();
        mCapacity = 2;
    }
    // Takes `from`'s contents; this vector must be empty.
    void MoveFrom(KivInlineVector& from) {
        FreeArray();
        if (!from.IsInline()) {
            mElements = from.mElements;
            mCapacity = from.mCapacity;
            mSize = from.mSize;
            from.mElements = from.Inline();
            from.mCapacity = 2;
            from.mSize = 0;
            return;
        }
        for (uint32_t i = 0; i < from.mSize; ++i) new (&mElements[i]) T(std::move(from.mElements[i]));
        mSize = from.mSize;
        from.clear();
    }

    uint32_t mSize = 0;
    uint32_t mCapacity = 2;
    T* mElements = Inline();
    alignas(T) unsigned char mInline[2 * sizeof(T)];
};
