// The ordered tree behind table indexes and query indexes: a red-black tree
// whose nodes carry a payload word (a row number, or a pointer to a row
// tuple) and one key value per key column. String and binary keys point into
// the row, so a node always shows its row's current content. Index order is
// the ascending order of Compare; a descending key column inverts its part.
// Nodes come from the tree's own pool.
#pragma once

#include <cstdint>

#include "kodb/engine/base/kdb_types.h"
#include "kodb/engine/memory/mem_pool.h"

namespace Vy::Kodb {

class Table;

struct RbNode {
    RbNode* mLink[2];  // KDBINDEX_LEFT (1): earlier in index order; KDBINDEX_RIGHT (0): later
    RbNode* mParent;
    int16_t mColour;   // 1 red, 0 black
    uint64_t mData;    // row number or row tuple pointer
    uint64_t mKeys[1]; // one per key column
};

constexpr int KDBINDEX_RIGHT = 0;
constexpr int KDBINDEX_LEFT = 1;

struct KeyColumn {
    Table* mTable;
    uint8_t mColIdx;     // ROWNUMBERCOLUMN: the row index
    uint8_t mAscending;  // 1 ascending, 0 descending
    uint8_t mTablePos;   // position in a join (query indexes)
};

class RBTree {
  public:
    KDbError Init(uint8_t keyCount, bool equalKeys, int initialNodes);
    void Destroy();
    KDbError Reset();

    bool AllowsEqualKeys() const { return mEqualKeys != 0; }
    uint8_t GetKeyCount() const { return mKeyCount; }
    KeyColumn& GetKey(int i) { return mKeys[i]; }
    const KeyColumn& GetKey(int i) const { return mKeys[i]; }

    // Key values of a row of a table index.
    void FillKeys(uint16_t row, RbNode* node) const { FillKeys(row, node->mKeys); }
    void FillKeys(uint16_t row, uint64_t* keys) const;
    // Moves the text and binary keys that point into [oldFirst, oldEnd) of
    // the table's rows to the same place in the rows' new storage.
    void RebaseRowKeys(const Table* table, uintptr_t oldFirst, uintptr_t oldEnd, uintptr_t newFirst);
    KDbError Insert(RbNode* node, RbNode* hint);
    RbNode* RemoveNode(RbNode* node);
    static RbNode* Prev(RbNode* node);
    static RbNode* Next(RbNode* node);
    static RbNode* Prev(RbNode* node, int steps);
    static RbNode* Next(RbNode* node, int steps);
    int Compare(const uint64_t* a, const uint64_t* b, uint8_t count) const;
    RbNode* Find(const uint64_t* keys, uint32_t op) const;
    RbNode* FindNearest(const uint64_t* keys) const;
    RbNode* GetFirst() const;
    RbNode* GetLast() const;
    RbNode* AllocNode();
    void FreeNode(RbNode* node);
    void DebugIdxValidate() const;
    bool Contains(const RbNode* node) const;

    static constexpr int kMaxKeys = 10;

  private:
    int CompareColumn(int column, uint64_t a, uint64_t b) const;
    void Rotate(RbNode* node, int direction);
    // First node (in index order) whose first key compares >= key (strict:
    // > key) with the index-order comparison of the first column.
    RbNode* LowerBound(uint64_t key, bool strict) const;

    RbNode* mRootNode = nullptr;
    MemPoolBase mPool;
    uint8_t mKeyCount = 0;
    uint8_t mEqualKeys = 0;
    KeyColumn mKeys[kMaxKeys] = {};
    int mInitialNodes = 0;
};

}  // namespace Vy::Kodb
