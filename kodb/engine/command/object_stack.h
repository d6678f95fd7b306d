// A fixed-capacity stack of equal-size objects, allocated once, from which
// the compiler takes all per-command storage in stack order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kodb/engine/base/kdb_types.h"

namespace Vy::Kodb {

class ObjectStack {
  public:
    KDbError Init(unsigned objSize, unsigned maxObjects);
    void* GetCurObj() const { return mStorage + size_t(mIdxCurObj) * mObjSize; }
    // The object handed out last, or null.
    void* Top() const { return mIdxCurObj > 0 ? mStorage + size_t(mIdxCurObj - 1) * mObjSize : nullptr; }
    // Hands out the next object; null when the stack is exhausted.
    void* Pop();
    void Detach(unsigned count);
    void Release();
    unsigned InUse() const { return mIdxCurObj; }
    unsigned Capacity() const { return mObjCount; }

  private:
    uint32_t mObjSize = 0;
    uint32_t mObjCount = 0;
    uint32_t mIdxCurObj = 0;
    uint8_t* mStorage = nullptr;
};

}  // namespace Vy::Kodb
