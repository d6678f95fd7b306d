// Helpers shared by the write statements of the query processor.
#pragma once

#include <cstdint>

#include "kodb/engine/database.h"
#include "kodb/engine/expr_node.h"
#include "kodb/engine/table.h"
#include "kodb/objects/qp_write.h"

namespace Vy::Kodb::QueryProcessor::detail {

// The statement's table by name hash, or null.
DBoTable* FindTable(const WriteQueryData* data);

// A filter built from an expression over one table; Get() is null for none.
// A where expression that could not be built is refused: the statement
// must then change nothing rather than take every row.
class Filter {
  public:
    Filter(AttribExpr* expr, DBoDatabase* database, const DBoTable* table);
    ExprNode* Get() { return mUsed ? mNodes : nullptr; }
    bool Refused() const { return mRefused; }

  private:
    ExprNode mNodes[DBOQUERYPROCESSOR_MAX_FILTER_NODES];
    bool mUsed = false;
    bool mRefused = false;
};

// The stored keys of the rows of `table` that pass `filter`; the caller
// frees them with DBoFree.
uint32_t* CollectKeys(DBoDatabase* database, DBoTable* table, ExprNode* filter, unsigned* count);

// Literals for the listed fields of a table, string buffers allocated; the
// list ends with a terminator. Release frees the buffers.
class RowLiterals {
  public:
    RowLiterals(const DBoTable* table, bool updatableOnly, bool withKey);
    ~RowLiterals();
    RowLiterals(const RowLiterals&) = delete;
    RowLiterals& operator=(const RowLiterals&) = delete;
    ColLiteral* Get() { return mLiterals; }
    unsigned Count() const { return mCount; }

  private:
    const DBoTable* mTable;
    ColLiteral mLiterals[257] = {};
    unsigned mCount = 0;
};

// Copies the row with stored key `key` of `table` into `target`.
KDbError CopyRowByKey(DBoDatabase* database, DBoTable* table, uint32_t key, Table* target);
// True when an engine table holds a row whose `column` equals `key`.
bool HasKey(Database* database, uint32_t tableRef, uint32_t column, uint32_t key);

}  // namespace Vy::Kodb::QueryProcessor::detail
