// Row caches of tables.
#include "kodb/engine/row_cache.h"

#include <cstring>

#include "kodb/engine/base/kdb_assert.h"
#include "kodb/engine/expr_node.h"
#include "kodb/engine/memory/memory_manager.h"

namespace Vy::Kodb {

// Remembers one condition with the row it selected and tells whether a new condition is the same.
// Create allocates the entry and copies the condition into it; Destroy frees that copy and the
// entry, and Create also uses it to undo a failed copy. Matches compares the top operation and
// hands the operands to CompareExprValue, which calls itself for nested expressions. The
// comparison goes by structure, so conditions that mean the same but are built differently do not
// match.
Cache* Cache::Create(const ExprNode* condition, uint16_t row, bool onlyRow) {
    auto* cache = static_cast<Cache*>(KDB_ALLOC(sizeof(Cache)));
    if (cache == nullptr) return nullptr;
    // Destroy reads this pointer if the copy below fails, so it must be null before Copy runs.
    cache->mCondition = nullptr;
    cache->mRow = row;
    cache->mOnlyRow = onlyRow;
    if (condition->Copy(&cache->mCondition) != KDB_ERROR_NONE) {
        Destroy(cache);
        return nullptr;
    }
    return cache;
}

void Cache::Destroy(Cache* cache) {
    if (cache == nullptr) return;
    if (cache->mCondition != nullptr) cache->mCondition->FreeTree();
    KDbFree(cache, sizeof(Cache));
}

bool Cache::CompareExprValue(const ExprValue& a, const ExprValue& b) {
    if (a.mType != b.mType) return false;
    switch (a.mType) {
        case KDB_COLTYPE_STRING:
        case KDB_COLTYPE_BINARY:
            // Sizes are compared first, so memcmp stays within mSize bytes of both values. A null
            // pointer makes the values unequal, even against another null.
            return a.mSize == b.mSize && a.d.mData.mStringData != nullptr && b.d.mData.mStringData != nullptr &&
                   std::memcmp(a.d.mData.mStringData, b.d.mData.mStringData, a.mSize) == 0;
        case KDB_COLTYPE_INT:
        case KDB_COLTYPE_UINT:
        case KDB_COLTYPE_FLOAT:
            return a.Low() == b.Low();
        case KDB_COLTYPE_NULL:
            return true;
        case 5:
        case KDB_COLTYPE_TABLECOLREF:
        case KDB_COLTYPE_INTRANGE:
        case KDB_COLTYPE_UINTRANGE:
        case KDB_COLTYPE_FLOATRANGE:
            return a.d.mRaw == b.d.mRaw;
        case KDB_COLTYPE_INTEXPR:
        case KDB_COLTYPE_UINTEXPR:
        case KDB_COLTYPE_FLOATEXPR: {
            const ExprNode* x = a.d.mExpr;
            const ExprNode* y = b.d.mExpr;
            if (x == nullptr || y == nullptr) return x == y;
            // KDB_OP_NOP has only a left operand that counts; whatever the right one holds must
            // not spoil a match.
            return x->mOperation == y->mOperation && CompareExprValue(x->mLeftVal, y->mLeftVal) &&
                   (x->mOperation == KDB_OP_NOP || CompareExprValue(x->mRightVal, y->mRightVal));
        }
        case KDB_COLTYPE_BLOB8:
        case KDB_COLTYPE_BLOB16:
        case KDB_COLTYPE_BLOB32:
            return false;
        default:
            KDB_FAIL("Invalid column type in the expression");
            return false;
    }
}

bool Cache::Matches(const ExprNode* condition) const {
    if (mCondition == nullptr || condition == nullptr) return false;
    if (mCondition->mOperation != condition->mOperation) return false;
    if (!CompareExprValue(mCondition->mLeftVal, condition->mLeftVal)) return false;
    return condition->mOperation == KDB_OP_NOP || CompareExprValue(mCondition->mRightVal, condition->mRightVal);
}

}  // namespace Vy::Kodb
