// KivValueVector: a vector of value pointers with storage from the general
// pool, behind the delayed-release vector and the zombie list. It holds
// plain pointers and takes no references. Simulation thread only (the
// accessors check it).
#pragma once

#include <cstdint>

class KivValue;

class KivValueVector {
  public:
    explicit KivValueVector(int32_t capacity);
    ~KivValueVector();
    KivValueVector(const KivValueVector&) = delete;
    KivValueVector& operator=(const KivValueVector&) = delete;

    int32_t GetNumValues() const;
    int32_t GetCapacity() const { return mCapacity; }
    int32_t GetHighWaterMark() const { return mHighWater; }
    bool IsVectorFull() const { return mCurrentNum >= mCapacity; }
    bool IsEmpty() const { return mCurrentNum <= 0; }
    KivValue* GetAt(int32_t iPos) const;
    void RemoveAt(int32_t iPos);
    // False when the vector is full.
    bool PushValue(KivValue* value);
    KivValue* PopValue();
    // The last value, or null when empty (no report).
    KivValue* PopIfAny() {
        if (mCurrentNum <= 0) return nullptr;
        KivValue* value = mpValues[--mCurrentNum];
        mpValues[mCurrentNum] = nullptr;
        return value;
    }
    // Doubles the capacity, keeping the entries; false when refused.
    bool Grow();

  private:
    int32_t mCapacity;
    int32_t mCurrentNum = 0;
    int32_t mHighWater = 0;
    KivValue** mpValues;
};
