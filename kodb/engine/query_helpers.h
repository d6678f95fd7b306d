// One-call helpers over a select: read the first matching row, write the
// matching rows, delete the matching rows. Each runs one join search under
// the engine lock and marks the tables in use while it changes them.
#pragma once

#include "kodb/engine/base/kdb_types.h"

namespace Vy::Kodb {

class Database;
class ExprNode;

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
// Deletes every matching row of the first table.
KDbError KDbQryDeleteRows(Database* database, JoinExpr* joins, ExprNode* filter, bool caching, KDbReturn* ret);

}  // namespace Vy::Kodb
