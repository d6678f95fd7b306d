// Table indexes: creation and release, keeping rows in step with the table,
// scoring for queries, and the stored definition.
#include "kodb/engine/table_index.h"

#include <cstring>
#include <new>

#include "kodb/engine/base/kdb_assert.h"
#include "kodb/engine/database.h"
#include "kodb/engine/db_manager.h"
#include "kodb/engine/expr_node.h"
#include "kodb/engine/index_image.h"
#include "kodb/engine/memory/memory_manager.h"
#include "kodb/engine/query.h"
#include "kodb/engine/query_search.h"
#include "kodb/engine/table.h"

namespace Vy::Kodb {
// Allocates an index for `keyCount` key columns and sets up its tree, but adds no rows and does
// not link it into the table's list. The caller sets each key with SetKeyColumn, adds the rows and
// calls AppendIndex. Returns null with `error` set for a key count of 0 or above RBTree::kMaxKeys,
// or when memory or the tree's setup fails.
TableIndex* TableIndex::Create(int initialNodes, uint8_t keyCount, Table* table, bool temporary, uint32_t indexRef,
                               bool equalKeys, KDbError* error) {
    KDbError local;
    if (error == nullptr) error = &local;
    if (keyCount == 0 || keyCount > RBTree::kMaxKeys) {
        *error = KDB_ERROR_BADARG;
        return nullptr;
    }
    void* memory = nullptr;
    // Indexes of one or two keys come from the shared pool and larger ones from the heap. The
    // choice is kept in mIndexFlags, since Release must give the memory back to where it came
    // from.
    bool pooled = keyCount <= 2;
    if (pooled) {
        *error = DbManager::sTableIndexPool.Alloc(&memory);
        if (*error != KDB_ERROR_NONE) return nullptr;
    } else {
        memory = KDB_ALLOC(sizeof(TableIndex));
        if (memory == nullptr) {
            *error = KDB_ERROR_NOMEMORY;
            return nullptr;
        }
    }
    std::memset(memory, 0, sizeof(TableIndex));
    auto* index = new (memory) TableIndex;
    index->mTable = table;
    index->mIndexRef = indexRef;
    index->mIsTemp = temporary ? 1 : 0;
    // Set before the tree's Init, because a failed Init goes straight to Release, which reads this
    // flag.
    index->mIndexFlags = pooled ? KDB_IDXFLAG_POOLED : 0;
    *error = index->mTree.Init(keyCount, equalKeys, initialNodes > 0 ? initialNodes : 10);
    if (*error != KDB_ERROR_NONE) {
        index->Release();
        return nullptr;
    }
    // Placeholder keys: column 0, ascending. They must be replaced before the first row is added,
    // as nodes are filled and ordered by them.
    for (int i = 0; i < keyCount; ++i) index->mTree.GetKey(i) = {table, 0, 1, 0};
    return index;
}

void TableIndex::SetKeyColumn(int i, uint8_t colIdx, bool ascending) {
    mTree.GetKey(i) = {mTable, colIdx, uint8_t(ascending ? 1 : 0), 0};
    // The row-number pseudo column has no entry in mColDefList, so it is ruled out before the type
    // is looked up. One text or binary key is enough to set the flag, which makes RowUpdated skip
    // its shortcut for unchanged keys.
    if (colIdx != ROWNUMBERCOLUMN && colIdx < mTable->mNumCols &&
        KDB_ColTypeIsPointer(mTable->mColDefList[colIdx].mType))
        mIndexFlags |= KDB_IDXFLAG_POINTERKEY;
}

void TableIndex::Release() {
    if (mExprNode != nullptr) mExprNode->FreeTree();
    mExprNode = nullptr;
    mTree.Destroy();
    // Read before the destructor ends the object's life; afterwards only the address may be used,
    // to free the memory.
    const bool pooled = (mIndexFlags & KDB_IDXFLAG_POOLED) != 0;
    this->~TableIndex();
    if (pooled) {
        DbManager::sTableIndexPool.Free(this);
    } else {
        KDbFree(this, sizeof(TableIndex));
    }
}

KDbError TableIndex::Destroy() {
    DbLock lock;
    if (mTable->IsBusy()) {
        KDB_FAIL("AsyncLoading is progress - db is locked");
        return KDB_ERROR_LOCKED;
    }
    // An index that queries still use is not freed. It stays in the table's list as a temporary
    // one, without its reference, and its queries are retyped to match. Being temporary, it is
    // also left out of exported images.
    if (mQryCount > 0) {
        KDB_ASSERT(mIsTemp != 0, "0 != mIsTemp");
        mIsTemp = 1;
        mIndexRef = 0;
        for (Query* q = DbManager::sQueryList; q != nullptr; q = q->mNext)
            if (q->mQueryType == KDB_QRYTYPE_INDEX && q->mObject == this) q->mQueryType = KDB_QRYTYPE_TINDEX;
        return KDB_ERROR_NONE;
    }
    // Unlinking comes before Release, which frees this object and with it the mNext needed to
    // close the gap.
    if (mTable->mIndexes == this) {
        mTable->mIndexes = mNext;
    } else {
        TableIndex* previous = mTable->mIndexes;
        while (previous != nullptr && previous->mNext != this) previous = previous->mNext;
        if (previous == nullptr) {
            KDB_FAIL("_KDbIndexDestroy: Index was not found in pIndex->mTable!");
            return KDB_ERROR_BADARG;
        }
        previous->mNext = mNext;
    }
    Release();
    return KDB_ERROR_NONE;
}

void TableIndex::Clear() {
    mTree.Reset();
    mNodeCount = 0;
    mModified = 1;
}

// A row that fails the filter is left out and still reported as KDB_ERROR_NONE, so success does
// not mean the row has a node.
KDbError TableIndex::RowAdd(uint16_t row) {
    if (mExprNode != nullptr) {
        Table* tables[1] = {mTable};
        const uint16_t rows[1] = {row};
        if (!ExprNode::Passes(mExprNode, tables, rows)) return KDB_ERROR_NONE;
    }
    return RowAddPassed(row);
}

KDbError TableIndex::RowAddPassed(uint16_t row, bool follows) {
    RbNode* node = mTree.AllocNode();
    if (node == nullptr) {
        KDB_FAIL("Not enough memory!");
        return KDB_ERROR_NOMEMORY;
    }
    mTree.FillKeys(row, node);
    node->mData = row;
    // A key that follows all others goes right of the last node: no descent.
    const KDbError error = mTree.Insert(node, follows ? mTree.GetLast() : nullptr);
    // A refused insert, such as an equal key in a unique index, frees the new node and leaves
    // mNodeCount and mModified as they were.
    if (error != KDB_ERROR_NONE) {
        KDB_FAIL("Can't insert node!");
        mTree.FreeNode(node);
        return error;
    }
    mModified = 1;
    ++mNodeCount;
    KDB_ASSERT(mNodeCount <= mTable->mMaxRows, "mNodeCount <= mTable->mMaxRows");
    return KDB_ERROR_NONE;
}

// The probe keys live on the stack: finding or removing a row's node never
// needs an allocation, so index upkeep of deletes and updates cannot fail
// for memory.
RbNode* TableIndex::FindRowNode(uint16_t row) const {
    uint64_t keys[RBTree::kMaxKeys];
    mTree.FillKeys(row, keys);
    // Different rows can share keys, so the row number decides the match. The walk ends once the
    // first key column differs. With rows 3, 8 and 9 all holding 5 there, looking for row 9 steps
    // past 3 and 8.
    for (RbNode* node = mTree.Find(keys, KDB_OP_EQ); node != nullptr; node = RBTree::Next(node)) {
        if (mTree.Compare(node->mKeys, keys, 1) != 0) break;
        if (RowOf(node) == row) return node;
    }
    return nullptr;
}

// Call this before the row's values change, because the search uses the keys the row holds now.
// After the write, the node goes to RowUpdated. Null is expected only for an index with a filter.
RbNode* TableIndex::RowFindNode(uint16_t row) {
    RbNode* found = FindRowNode(row);
    KDB_ASSERT(found != nullptr || mExprNode != nullptr,
               "_KDbIndexRowDelete: Non-filtered index couldn't find index node!");
    return found;
}

// Removing a row that is not in the index succeeds and changes nothing. Queries standing on the
// node must have been moved off first, since the node is freed here.
KDbError TableIndex::RowDelete(uint16_t row) {
    for (RbNode* hit = FindRowNode(row); hit != nullptr; hit = FindRowNode(row)) {
        mTree.RemoveNode(hit);
        mTree.FreeNode(hit);
        mModified = 1;
        --mNodeCount;
    }
    return KDB_ERROR_NONE;
}

void TableIndex::MoveQueryPositions(RbNode* from, RbNode* to) {
    for (Query* q = DbManager::sQueryList; q != nullptr; q = q->mNext) {
        if ((q->mQueryType != KDB_QRYTYPE_INDEX && q->mQueryType != KDB_QRYTYPE_TINDEX) || q->mObject != this) continue;
        if (q->mPositionNode != from) continue;
        // Without a target, each query goes to the node before `from`, else to the one after, else
        // to null. `from` must still be in the tree for its neighbours to be found. With rows 4, 7
        // and 9 in order, a query on 7 moves to 4.
        if (to != nullptr) {
            q->mPositionNode = to;
        } else {
            RbNode* prev = RBTree::Prev(from);
            q->mPositionNode = prev != nullptr ? prev : RBTree::Next(from);
        }
    }
}

// The filter is tested on the row's present content, so the answer is about an update only once
// the new values are written.
bool TableIndex::RowLeavesFilter(const RbNode* node, uint16_t row) const {
    if (node == nullptr || mExprNode == nullptr) return false;
    Table* tables[1] = {mTable};
    const uint16_t rows[1] = {row};
    return !ExprNode::Passes(mExprNode, tables, rows);
}

KDbError TableIndex::RowUpdated(RbNode* node, uint16_t row, RbNode** refused) {
    *refused = nullptr;
    // A row outside the index may pass the filter with its new content. If RowAdd fails it frees
    // its own node, so `refused` stays null.
    if (node == nullptr) return RowAdd(row);
    if (RowLeavesFilter(node, row)) {
        // Queries move while the node still has neighbours, then the node is unlinked and freed.
        MoveQueryPositions(node, nullptr);
        mTree.RemoveNode(node);
        mTree.FreeNode(node);
        mModified = 1;
        --mNodeCount;
        return KDB_ERROR_NONE;
    }
    // Text and binary keys point into the row and show the new content
    // already; number keys are copies, which tell whether the row moved.
    if ((mIndexFlags & KDB_IDXFLAG_POINTERKEY) == 0) {
        uint64_t keys[RBTree::kMaxKeys];
        mTree.FillKeys(row, keys);
        // Writing a column that is not a key ends here, with the tree and mModified untouched.
        if (mTree.Compare(keys, node->mKeys, mTree.GetKeyCount()) == 0) return KDB_ERROR_NONE;
    }
    KDB_ASSERT(RowOf(node) == row, "_KDbIndexRowUpdated: nodes row number isn't right");
    mModified = 1;
    // The node moves to its new place; queries standing on it move with it.
    mTree.RemoveNode(node);
    mTree.FillKeys(row, node);
    const KDbError error = mTree.Insert(node, nullptr);
    // The node is neither in the tree nor freed now, and the caller holds it until RowPutBack. The
    // count drops here and rises again there.
    if (error != KDB_ERROR_NONE) {
        KDB_FAIL("_KDbIndexRowUpdated: failed to insert tree node");
        --mNodeCount;
        *refused = node;
        return error;
    }
    return KDB_ERROR_NONE;
}

// The row must have its old content back before this call, as the keys are filled from it again.
void TableIndex::RowPutBack(RbNode* node, uint16_t row) {
    mTree.FillKeys(row, node);
    mModified = 1;
    // The row held these keys in the tree before: they fit again.
    const KDbError error = mTree.Insert(node, nullptr);
    KDB_ASSERT(error == KDB_ERROR_NONE, "RowPutBack: the row's old keys lost their place");
    if (error != KDB_ERROR_NONE) {
        MoveQueryPositions(node, nullptr);
        mTree.FreeNode(node);
        return;
    }
    ++mNodeCount;
}

// The score works as a cost: 0 when rows and order already fit, 0xFFFFFFFF when the index is of no
// use. `fit` is 1 when the index holds just the wanted rows, 0 when the filter must still be
// applied, and -1 when it cannot serve.
uint32_t TableIndex::GetScore(const ExprNode* filter, const ColSort* sort, const ExprNode** seek) const {
    KDB_ASSERT(seek != nullptr, "GetScore: seek output is NULL");
    if (seek != nullptr) *seek = nullptr;
    if (filter == nullptr && sort == nullptr) return 0xFFFFFFFFu;
    int fit;
    if (filter == nullptr) {
        fit = mExprNode == nullptr ? 1 : -1;
    } else {
        fit = mExprNode == nullptr ? 0 : filter->CompareIndexExpr(mExprNode);
    }
    if (fit == 1) {
        if (sort == nullptr || sort[0].mColRef == 0xFFFFFFFFu) return 0;
        bool matches = true;
        int i = 0;
        for (; sort[i].mColRef != 0xFFFFFFFFu && i < mTree.GetKeyCount(); ++i) {
            const KeyColumn& key = mTree.GetKey(i);
            const bool ascending = sort[i].mOrder == KDB_SORT_ASCENDING;
            if (sort[i].mColIdx != key.mColIdx || ascending != (key.mAscending != 0)) matches = false;
        }
        // A sort list longer than the key does not match, while a shorter one matches as a prefix.
        // For keys A, B, sorting by A scores 0; sorting by A, B, C scores 1 with a filter and
        // 0xFFFFFFFF without.
        if (sort[i].mColRef != 0xFFFFFFFFu) matches = false;
        if (matches) return 0;
        return filter != nullptr ? 1 : 0xFFFFFFFFu;
    }
    if (fit == 0) {
        const ExprNode* which = nullptr;
        // The filter tests the first key column, so the index can be searched by that expression,
        // handed out through `seek`. The cost is the node count, or a flat 2 when keys are unique.
        if (filter != nullptr && filter->CompareIndexCol(mTree.GetKey(0).mColIdx, &which)) {
            if (seek != nullptr) *seek = which;
            return mTree.AllowsEqualKeys() ? uint32_t(mNodeCount) : 2u;
        }
        // With nothing to seek, the index helps only if it holds no more than half the live rows.
        // With 1,000 slots used and 200 deleted the limit is 400: 300 nodes score 300 + 65,535 =
        // 65,835, and 500 nodes score 0xFFFFFFFF. The added 0xFFFF keeps such a scan from beating
        // a seek.
        const int live = (int(mTable->mNextRow) - int(mTable->mDeletedCount)) / 2;
        if (live < mNodeCount) return 0xFFFFFFFFu;
        return uint32_t(mNodeCount) + 0xFFFFu;
    }
    return 0xFFFFFFFFu;
}

uint32_t TableIndex::GetJoinScore(const QuerySearch* search, unsigned tablePos, uint8_t colIdx,
                                  const ExprNode* expr) const {
    const ExprNode* join = search->mJoinExprs[tablePos];
    // A join on the first key column costs the node count, or 0 when this expression is the
    // table's whole join condition and the index has no filter.
    if (colIdx != NOCOLUMN && colIdx == mTree.GetKey(0).mColIdx) {
        if (mExprNode != nullptr) {
            if (expr == join || (join != nullptr && join->CompareIndexExpr(mExprNode) == -1)) return 0xFFFFFFFFu;
        } else if (expr == join) {
            return 0;
        }
        return uint32_t(mNodeCount);
    }
    if (expr != join && mExprNode != nullptr && join != nullptr && join->CompareIndexExpr(mExprNode) != -1)
        return uint32_t(mNodeCount) + 0xFFFFu;
    return 0xFFFFFFFFu;
}

void TableIndex::RawExport(uint8_t** cursor, int* size) {
    const uint32_t bytes = IndexDefinitionSize(this);
    *size += int(bytes);
    // ExportRawFormat comes through here twice: first with no cursor, to add up sizes, then with
    // one, to write. Both passes use the same definition size.
    if (cursor == nullptr || *cursor == nullptr) return;
    WriteIndexDefinition(this, *cursor);
    *cursor += bytes;
}

KDbError TableIndex::RawImport(Table* table, const uint8_t** cursor, const uint8_t* end) {
    BufferReader reader(*cursor, end);
    const KDbError error = ReadIndexDefinition(table, reader, false);
    // The cursor moves only on success, so after an error it still stands at the definition that
    // failed.
    if (error == KDB_ERROR_NONE) *cursor = reader.Position();
    return error;
}

void TableIndex::IsUnique(bool* out) {
    DbLock lock;
    *out = !mTree.AllowsEqualKeys();
}

KDbError TableIndex::EnumerateColumns(ColSort* list, unsigned* maxItems) {
    if (maxItems == nullptr) {
        KDB_FAIL("TableIndex::EnumerateColumns(): maxItems is NULL");
        return KDB_ERROR_BADARG;
    }
    if (list == nullptr) {
        KDB_FAIL("TableIndex::EnumerateColumns(): colSortList is NULL");
        return KDB_ERROR_BADARG;
    }
    // At most `room` entries are written, but the count handed back is the full number of keys.
    // With room for 2 and 3 keys, two entries are filled and 3 is returned, which tells the caller
    // to retry with a larger list.
    unsigned room = *maxItems;
    for (int i = 0; i < mTree.GetKeyCount(); ++i) {
        if (room == 0) break;
        const KeyColumn& key = mTree.GetKey(i);
        // The row-number key has no column definition to take a reference from, so the pseudo
        // column's own value is reported.
        const uint32_t colRef = key.mColIdx == ROWNUMBERCOLUMN ? ROWNUMBERCOLUMN : mTable->mColDefList[key.mColIdx].mRef;
        list[i] = {mTable->mTableRef, colRef, key.mAscending ? uint32_t(KDB_SORT_ASCENDING) : uint32_t(KDB_SORT_DESCENDING),
                   key.mColIdx};
        --room;
    }
    *maxItems = mTree.GetKeyCount();
    return KDB_ERROR_NONE;
}

}  // namespace Vy::Kodb
