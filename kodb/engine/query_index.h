// The materialised, sorted result of a select over a join: one tree node per
// matching row combination, carrying the combination's row tuple and its sort
// key. It owns the search that produced it so that it can be rebuilt.
#pragma once

#include <cstdint>

#include "kodb/engine/base/kdb_types.h"
#include "kodb/engine/memory/mem_pool.h"
#include "kodb/engine/rb_tree.h"

namespace Vy::Kodb {

class QuerySearch;
class Table;

class QueryIndex {
  public:
    static QueryIndex* Create(int initialNodes, uint8_t keyCount, unsigned tupleLength, QuerySearch* search,
                              KDbError* error);
    void Destroy();
    RbNode* CreateQIdxKey();
    KDbError Fill(uint16_t* rowsCounted);
    KDbError Rebuild(RbNode** position);
    bool CheckUsage(const Table* table, uint8_t colIdx) const;
    bool IsColumnUsed(const Table* table, uint8_t colIdx) const { return CheckUsage(table, colIdx); }
    static const uint16_t* TupleOf(const RbNode* node) { return reinterpret_cast<const uint16_t*>(node->mData); }
    int TablePosition(const Table* table) const;

    QuerySearch* mSearch;
    uint32_t mNodeCount;
    MemPoolBase mTuplePool;
    uint8_t mModified;
    unsigned mTupleBytes;
    RBTree mTree;
};

}  // namespace Vy::Kodb
