// Query indexes: the sorted result of a join, one node per matching row
// combination, rebuilt from its search when the rows under it change.
#include "kodb/engine/query_index.h"

#include <cstring>
#include <new>

#include "kodb/engine/base/bit_data.h"
#include "kodb/engine/base/kdb_assert.h"
#include "kodb/engine/database.h"
#include "kodb/engine/expr_node.h"
#include "kodb/engine/memory/memory_manager.h"
#include "kodb/engine/query_search.h"
#include "kodb/engine/table.h"

namespace Vy::Kodb {
namespace {
// Key for a text or binary column whose table has no row in the combination. Such keys are
// addresses, so a plain zero would hand the tree a null pointer.
const char kEmptyText[8] = {};
}

// On success the new index owns the search and Destroy releases it. On failure the search is left
// alone and stays with the caller, while the tree, the pool and the block are given back here.
QueryIndex* QueryIndex::Create(int initialNodes, uint8_t keyCount, unsigned tupleLength, QuerySearch* search,
                               KDbError* error) {
    void* memory = KDB_ALLOC(sizeof(QueryIndex));
    if (memory == nullptr) {
        *error = KDB_ERROR_NOMEMORY;
        return nullptr;
    }
    std::memset(memory, 0, sizeof(QueryIndex));
    auto* qidx = new (memory) QueryIndex;
    qidx->mSearch = search;
    // A tuple holds one 16-bit row number per joined table, with room for at least four: 2 tables
    // take 8 bytes, 6 tables take 12.
    qidx->mTupleBytes = 2 * (tupleLength < 4 ? 4 : tupleLength);
    *error = qidx->mTree.Init(keyCount, true, initialNodes);
    if (*error == KDB_ERROR_NONE) *error = qidx->mTuplePool.Init(qidx->mTupleBytes, 100, 100);
    if (*error != KDB_ERROR_NONE) {
        // Reached also when the tree's Init failed, so the pool's Destroy has to cope with a pool
        // whose Init never ran.
        qidx->mTree.Destroy();
        qidx->mTuplePool.Destroy();
        qidx->~QueryIndex();
        KDbFree(memory, sizeof(QueryIndex));
        return nullptr;
    }
    return qidx;
}

// The object frees its own block, so the pointer is dead afterwards. A caller that wants to keep
// the search sets mSearch to null first, as CreateQIdx does on its error paths.
void QueryIndex::Destroy() {
    if (mSearch != nullptr) mSearch->Release();
    mSearch = nullptr;
    mTree.Destroy();
    mTuplePool.Destroy();
    this->~QueryIndex();
    KDbFree(this, sizeof(QueryIndex));
}

int QueryIndex::TablePosition(const Table* table) const {
    for (uint32_t i = 0; i < mSearch->mTblCount; ++i)
        if (mSearch->mTables[i] == table) return int(i);
    return -1;
}

QueryIndex* QuerySearch::CreateQIdx(ColSort* sort, KDbError* error) {
    int count = 0;
    if (sort != nullptr) {
        while (sort[count].mColRef != 0xFFFFFFFFu) {
            if (count >= RBTree::kMaxKeys - 1) {
                KDB_FAIL("CreateQIdx: seems like an unterminated ColSort list!");
                *error = KDB_ERROR_BADARG;
                return nullptr;
            }
            ++count;
        }
    }
    // Without a sort list the rows are ordered by the first table's row number: table reference 0
    // makes FindTable return position 0.
    ColSort rowOrder[2] = {{0, ROWNUMBERCOLUMN, KDB_SORT_ASCENDING, 0}, {0, 0xFFFFFFFFu, 0, 0}};
    if (count == 0) {
        sort = rowOrder;
        count = 1;
    }
    QueryIndex* qidx;
    {
        MemLabel label(KDB_MEMINFO_QUERYINDEX, mTables[0]->mDatabase->mRef);
        qidx = QueryIndex::Create(100, uint8_t(count), mTblCount, this, error);
    }
    if (qidx == nullptr) return nullptr;
    for (int k = 0; k < count; ++k) {
        const int position = FindTable(sort[k].mTableRef);
        if (position < 0) {
            KDB_FAIL("CreateQIdx: Table reference in sort list not found in join list");
            *error = KDB_ERROR_TABLENOTFOUND;
            // Detached before Destroy, which would otherwise release the search; after a failed
            // call the caller still owns it.
            qidx->mSearch = nullptr;
            qidx->Destroy();
            return nullptr;
        }
        Table* table = mTables[position];
        const uint8_t column =
            sort[k].mColRef == ROWNUMBERCOLUMN ? ROWNUMBERCOLUMN : table->FindColumn(sort[k].mColRef);
        if (column == NOCOLUMN) {
            KDB_FAIL("CreateQIdx: Column ref in sort list not found with associated table");
            *error = KDB_ERROR_COLNOTFOUND;
            qidx->mSearch = nullptr;
            qidx->Destroy();
            return nullptr;
        }
        if (column != ROWNUMBERCOLUMN && KDB_ColTypeIsBlob(table->mColDefList[column].mType)) {
            // Blob cells hold offsets, not values: they cannot be keys.
            KDB_FAIL("CreateQIdx: Invalid to sort on blob columns");
            *error = KDB_ERROR_UNSUPPORTED;
            qidx->mSearch = nullptr;
            qidx->Destroy();
            return nullptr;
        }
        // The resolved column position is also written back into the caller's sort list.
        sort[k].mColIdx = column;
        qidx->mTree.GetKey(k) = {table, column, uint8_t(sort[k].mOrder == KDB_SORT_ASCENDING ? 1 : 0),
                                 uint8_t(position)};
    }
    *error = KDB_ERROR_NONE;
    return qidx;
}

// Turns the search's current row combination into a node that is not yet in the tree. Text and
// binary keys are addresses inside the table's rows, not copies, so they follow later changes to
// those rows and the sorted order may stop holding until Rebuild.
RbNode* QueryIndex::CreateQIdxKey() {
    RbNode* node = mTree.AllocNode();
    if (node == nullptr) return nullptr;
    void* tuple = nullptr;
    if (mTuplePool.Alloc(&tuple) != KDB_ERROR_NONE) {
        KDB_FAIL("CreateQIdxKey: row tuple pool exhausted");
        mTree.FreeNode(node);
        return nullptr;
    }
    node->mData = reinterpret_cast<uintptr_t>(tuple);
    for (int k = 0; k < mTree.GetKeyCount(); ++k) {
        const KeyColumn& key = mTree.GetKey(k);
        const uint16_t row = mSearch->mRows[key.mTablePos];
        // Tested before NOROW, so a missing outer-join row sorts by the NOROW value itself.
        if (key.mColIdx == ROWNUMBERCOLUMN) {
            node->mKeys[k] = row;
            continue;
        }
        const ColDef& def = key.mTable->mColDefList[key.mColIdx];
        if (row == NOROW) {
            node->mKeys[k] = KDB_ColTypeIsPointer(def.mType) ? reinterpret_cast<uintptr_t>(kEmptyText) : 0;
        } else if (KDB_ColTypeIsPointer(def.mType)) {
            node->mKeys[k] = reinterpret_cast<uintptr_t>(key.mTable->RowPtr(row) + def.mBitOffset / 8);
        } else {
            uint32_t value = 0;
            BitData::GetBitData(key.mTable->RowPtr(row), uint32_t(def.mBitOffset), def.mSize, &value,
                                def.mType == KDB_COLTYPE_INT);
            node->mKeys[k] = value;
        }
    }
    // The tuple is what TupleOf later reads. It fits because Create sized it from this same table
    // count.
    std::memcpy(tuple, mSearch->mRows, sizeof(uint16_t) * mSearch->mTblCount);
    return node;
}

// Adds to whatever the tree holds, so the tree must be empty on entry. When a node cannot be
// allocated it returns at once, leaving rowsCounted unwritten and the nodes made so far in the
// tree.
KDbError QueryIndex::Fill(uint16_t* rowsCounted) {
    mNodeCount = 0;
    uint32_t counted = 0;
    KDbError error = mSearch->SyncStart(0);
    while (error == KDB_ERROR_NONE) {
        if (mSearch->PassesFilter()) {
            RbNode* node = CreateQIdxKey();
            if (node == nullptr) return KDB_ERROR_NOMEMORY;
            mTree.Insert(node, nullptr);
            ++mNodeCount;
            ++counted;
            if (counted >= 0xFFFF) {
                // A cursor counts rows in 16 bits: stop at the largest count.
                error = KDB_ERROR_NOROWRESOLVE;
                break;
            }
        }
        // Steps the innermost table; SyncSkip backs up to the outer ones when it runs out.
        error = mSearch->SyncSkip(mSearch->mTblCount - 1);
    }
    *rowsCounted = uint16_t(counted);
    return error == KDB_ERROR_NOROWRESOLVE ? KDB_ERROR_NONE : error;
}

// Resets the pools, which invalidates node and tuple pointers handed out earlier, then walks the
// search again. The cursor is carried over by its first sort key alone, so among rows with equal
// first keys it may land on a different one.
KDbError QueryIndex::Rebuild(RbNode** position) {
    uint64_t saved = 0;
    if (position != nullptr && *position != nullptr) saved = (*position)->mKeys[0];
    KDbError error = mTuplePool.Reset();
    if (error != KDB_ERROR_NONE) {
        KDB_FAIL("_KDbQryRebuildQIdx: error resetting node data memory pool");
        return error;
    }
    mNodeCount = 0;
    error = mTree.Reset();
    if (error != KDB_ERROR_NONE) {
        KDB_FAIL("_KDbQryRebuildQIdx: error resetting node memory pool");
        return error;
    }
    // The walk indexes and stored nodes date from before the rows changed; they are chosen and
    // cleared anew before the walk.
    mSearch->PrepComplex();
    uint16_t counted = 0;
    error = Fill(&counted);
    if (error == KDB_ERROR_SEEKEOF || error == KDB_ERROR_SEEKBOF) error = KDB_ERROR_NONE;
    mModified = 1;
    if (position != nullptr) {
        const uint64_t keys[RBTree::kMaxKeys] = {saved};
        *position = mTree.FindNearest(keys);
    }
    return error;
}

// Tells whether a change to the column can affect this result through a sort key, the filter or a
// join condition. NOCOLUMN asks just whether the table takes part.
bool QueryIndex::CheckUsage(const Table* table, uint8_t colIdx) const {
    const int position = TablePosition(table);
    if (position < 0) return false;
    if (colIdx == NOCOLUMN) return true;
    for (int k = 0; k < mTree.GetKeyCount(); ++k)
        if (mTree.GetKey(k).mTablePos == position && mTree.GetKey(k).mColIdx == colIdx) return true;
    if (mSearch->mFilter != nullptr && mSearch->mFilter->UsesColumn(colIdx, unsigned(position))) return true;
    // A join condition is prepared against its own table and the earlier ones, so conditions
    // before this position cannot mention the table.
    for (uint32_t t = uint32_t(position); t < mSearch->mTblCount; ++t)
        if (mSearch->mJoinExprs[t] != nullptr && mSearch->mJoinExprs[t]->UsesColumn(colIdx, unsigned(position)))
            return true;
    return false;
}

}  // namespace Vy::Kodb
