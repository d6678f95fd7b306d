// A table index: the rows of one table ordered by key columns, optionally
// only the rows that pass a filter and optionally refusing equal keys. The
// table's row operations keep it current; files store only its definition.
#pragma once

#include <cstdint>

#include "kodb/engine/base/kdb_types.h"
#include "kodb/engine/rb_tree.h"

namespace Vy::Kodb {

class Table;
class ExprNode;
class QuerySearch;

class TableIndex {
  public:
    static TableIndex* Create(int initialNodes, uint8_t keyCount, Table* table, bool temporary, uint32_t indexRef,
                              bool equalKeys, KDbError* error);
    KDbError Destroy();
    // Frees the index without the lock or list handling (its table is going).
    void Release();
    void Clear();
    KDbError RowAdd(uint16_t row);
    // RowAdd for a row already known to pass the index's filter; with
    // `follows`, the row's key is known to follow every key in the index.
    KDbError RowAddPassed(uint16_t row, bool follows = false);
    // Removes the row's node; finds it by the keys the row holds now.
    KDbError RowDelete(uint16_t row);
    // The row's node, or null when the row is not in the index.
    RbNode* RowFindNode(uint16_t row);
    // Puts the row's node (null: the row was not in the index) where the
    // row's new content belongs, or takes it out when the row no longer
    // passes the filter (the queries standing on it move off). A key that a
    // unique index holds already is refused with KDB_ERROR_UNIQUEVIOLATION,
    // and a row entering the index when no node can be had with
    // KDB_ERROR_NOMEMORY. A refused row's node is then out of the tree, with
    // the queries standing on it still there, and handed back through
    // `refused` (null when the row had none) for the caller to put back once
    // the row has its old content.
    KDbError RowUpdated(RbNode* node, uint16_t row, RbNode** refused);
    // Whether an update takes the row (whose node this is, or null) out of
    // the index: it no longer passes the filter.
    bool RowLeavesFilter(const RbNode* node, uint16_t row) const;
    // Puts a node that RowUpdated refused back by its row's content; the
    // queries standing on it stay on it.
    void RowPutBack(RbNode* node, uint16_t row);
    uint32_t GetScore(const ExprNode* filter, const ColSort* sort, const ExprNode** seek) const;
    uint32_t GetJoinScore(const QuerySearch* search, unsigned tablePos, uint8_t colIdx, const ExprNode* expr) const;
    void MoveQueryPositions(RbNode* from, RbNode* to);
    void IsUnique(bool* out);
    KDbError EnumerateColumns(ColSort* list, unsigned* maxItems);
    // The stored definition in a raw table image: adds its size to `size`
    // and, unless the cursor is null, writes it there and advances it.
    void RawExport(uint8_t** cursor, int* size);
    // Reads one stored definition at the cursor (not past `end`), builds the
    // index from the table's rows, appends it to the table's list and
    // advances the cursor.
    static KDbError RawImport(Table* table, const uint8_t** cursor, const uint8_t* end);
    void SetKeyColumn(int i, uint8_t colIdx, bool ascending);
    static uint16_t RowOf(const RbNode* node) { return uint16_t(node->mData); }

    Table* mTable;
    TableIndex* mNext;
    ExprNode* mExprNode;
    uint32_t mIndexRef;
    int32_t mNodeCount;
    uint8_t mModified;
    uint8_t mQryCount;
    uint8_t mIndexFlags;  // 0x01 string or binary key; 0x04 from the pool
    uint8_t mIsTemp;
    RBTree mTree;

  private:
    RbNode* FindRowNode(uint16_t row) const;
};

constexpr uint8_t KDB_IDXFLAG_POINTERKEY = 0x01;
constexpr uint8_t KDB_IDXFLAG_POOLED = 0x04;

}  // namespace Vy::Kodb
