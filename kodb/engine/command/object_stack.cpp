// Object stacks over one block of the engine memory manager.
#include "kodb/engine/command/object_stack.h"

#include "kodb/engine/base/kdb_assert.h"
#include "kodb/engine/memory/memory_manager.h"

namespace Vy::Kodb {

// Serves equal-size slots from one block that Init allocates and Release frees whole. Pop hands
// out the slot at mIdxCurObj and moves the index up; Detach moves it down by a count, so the
// newest slots go back first and are reused without being cleared.
KDbError ObjectStack::Init(unsigned objSize, unsigned maxObjects) {
    KDB_ASSERT(objSize > 0, "0 < iObjSize");
    KDB_ASSERT(maxObjects > 0, "0 < iMaxObjects");
    mIdxCurObj = 0;
    mObjSize = objSize;
    mObjCount = maxObjects;
    mStorage = nullptr;
    if (objSize == 0 || maxObjects == 0) return KDB_ERROR_BADARG;
    MemLabel label(KDB_MEMINFO_SETUP);
    mStorage = static_cast<uint8_t*>(KDB_ALLOC(size_t(objSize) * maxObjects));
    if (mStorage == nullptr) {
        // Zero capacity makes a later Pop return null rather than a pointer based on null storage.
        mObjCount = 0;
        return KDB_ERROR_NOMEMORY;
    }
    return KDB_ERROR_NONE;
}

void* ObjectStack::Pop() {
    KDB_ASSERT(mObjCount >= 1 + mIdxCurObj, "mObjCount >= (1+mIdxCurObj)");
    if (mIdxCurObj >= mObjCount) return nullptr;
    void* object = GetCurObj();
    ++mIdxCurObj;
    return object;
}

void ObjectStack::Detach(unsigned count) {
    KDB_ASSERT(count <= mIdxCurObj, "nObjects <= mIdxCurObj");
    mIdxCurObj = count <= mIdxCurObj ? mIdxCurObj - count : 0;
}

void ObjectStack::Release() {
    // The size is recomputed from mObjCount, so the free must precede the resets.
    if (mStorage != nullptr) KDbFree(mStorage, int(size_t(mObjSize) * mObjCount));
    mStorage = nullptr;
    mObjCount = 0;
    mIdxCurObj = 0;
}

}  // namespace Vy::Kodb
