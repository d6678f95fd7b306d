// One-call helpers over a select: read the first matching row, write the
// matching rows, delete the matching rows. Each runs one join search under
// the engine lock and marks the tables in use while it changes them.
#pragma once

#include "kodb/engine/base/kdb_types.h"

namespace Vy::Kodb {

class Database;
class ExprNode;
class Query;
class Table;

// Fills the literals from the first matching row combination; a literal's
// table reference picks the joined table (0: the first). Text columns are
// written to the literal's buffer and terminated at the column's width.
// With `capacities` (one per literal), a buffer too small for its column is
// refused with KDB_ERROR_BADARG before anything is written.
KDbError KDbQryGetSingleRow(Database* database, JoinExpr* joins, ExprNode* filter, bool caching,
                            ColLiteral* literals, const uint32_t* capacities = nullptr);
// Writes the literals into every matching row of the first table.
KDbError KDbQrySetRow(Database* database, JoinExpr* joins, ExprNode* filter, ColLiteral* literals, bool caching,
                      KDbReturn* ret);
// Deletes every matching row of the first table; no match is success with
// no row affected.
KDbError KDbQryDeleteRows(Database* database, JoinExpr* joins, ExprNode* filter, bool caching, KDbReturn* ret);

// Statistics of one column over the matching combinations. For a text or
// binary column the caller hands buffers in mMin and mMax (mStringData, or
// null for none), each as wide as the column and one byte more for a text's
// terminator: they receive the smallest and the largest value as the
// column's index orders them (texts by the engine's string comparison,
// bytes as signed values; a missing outer-join row is empty), and stay as
// they were when no row matches. Their sum stays 0. `bufferBytes`, when
// given, holds the room behind the two buffers, which is then checked
// (KDB_ERROR_BADARG before anything is walked).
struct ColStats {
    uint32_t mCount;
    ColData mMax;
    ColData mMin;
    ColData mSum;
};
KDbError KDbQryColStats(Database* database, JoinExpr* joins, ExprNode* filter, uint64_t tableColRef, ColStats* stats,
                        KDbReturn* ret, const uint32_t* bufferBytes = nullptr);
// One 32-bit column of the first matching row, stored in its low 1, 2 or 4
// bytes.
KDbError KDbQryGetSingleColumn(Database* database, JoinExpr* joins, ExprNode* filter, uint64_t tableColRef, void* out,
                               uint16_t width);
// Writes a value of 1, 2 or 4 bytes (zero-extended) into one column of every
// matching row.
KDbError KDbQrySetColumn(Database* database, JoinExpr* joins, ExprNode* filter, uint64_t tableColRef,
                         const void* value, uint16_t width, KDbReturn* ret);
// Writes the literals into the first matching row only.
KDbError KDbQrySetSingleRow(Database* database, JoinExpr* joins, ExprNode* filter, ColLiteral* literals, bool caching,
                            KDbReturn* ret);
// Inserts one destination row per matching combination, filled from the
// literals (columns the destination lacks are not written); a row that an
// index refuses is skipped. The Trig form raises the insert triggers.
KDbError KDbQryRowCopy(Database* database, JoinExpr* joins, ExprNode* filter, ColLiteral* literals,
                       Table* destination, KDbReturn* ret);
KDbError KDbQryRowCopyTrig(Database* database, JoinExpr* joins, ExprNode* filter, ColLiteral* literals,
                           Table* destination, KDbReturn* ret);
// Writes computed values: entry k of the table-column list receives the
// 32-bit result of value tree k, all evaluated before any is written.
KDbError KDbQryUpdateRows(Database* database, JoinExpr* joins, ExprNode* filter, const uint64_t* tableColList,
                          ExprNode** values, KDbReturn* ret);
// Runs a registered query callback: once before the walk with no row, once
// per matching combination with its values (written back when the callback
// asks), and once after with no row.
KDbError KDbQryCallback(Database* database, JoinExpr* joins, ExprNode* filter, unsigned callbackName,
                        ColLiteral* literals, unsigned short userValue, KDbReturn* ret);
// Copies the rows a query walks into a new table.
KDbError KDbQryCreateTbl(Database* database, uint32_t newTableRef, Query* query, uint64_t* tableColList,
                         KDbReturn* ret);

}  // namespace Vy::Kodb
