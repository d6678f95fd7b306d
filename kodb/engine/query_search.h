// The working state of one select over a join list: the joined tables, their
// prepared join conditions (with simple filter comparisons pushed down to
// the table they test), the index used to walk each table and the current
// row of each. Combinations are enumerated as a nested walk, the first table
// outermost, with inner and left outer joins.
#pragma once

#include <cstdint>

#include "kodb/engine/base/kdb_types.h"

namespace Vy::Kodb {

class Database;
class Table;
class TableIndex;
class ExprNode;
class QueryIndex;
struct RbNode;

class QuerySearch {
  public:
    static QuerySearch* Create(Database* database, JoinExpr* joins, const ExprNode* filter, KDbError* error);
    void Release();

    KDbError InitializeMembers(Database* database, JoinExpr* joins, const ExprNode* filter);
    KDbError PrepSimple(ColSort* sort, bool allowTemp);
    KDbError PrepComplex();
    KDbError PrepComplexFilter(const ExprNode* orig, ExprNode** out, bool topAnd);
    KDbError SyncStart(unsigned tblNum);
    KDbError SyncSkip(unsigned tblNum);
    void ResolveSeekExpr(unsigned tblNum, uint64_t* out) const;
    // A walk that writes must not follow an index keyed by a column it
    // writes: a row moved ahead would be met again. Such tables are walked
    // in row order.
    void AvoidWrittenIndexes(const ColLiteral* literals);
    KDbError SetInUse();
    void ClearInUse();
    QueryIndex* CreateQIdx(ColSort* sort, KDbError* error);
    bool PassesFilter() { return FilterHolds(mFilter); }
    int FindTable(uint32_t tableRef) const;

    uint32_t mTblCount;
    ExprNode* mFilter;
    Table* mTables[MAXJOINS];
    ExprNode* mJoinExprs[MAXJOINS];
    TableIndex* mWalkIndexes[MAXJOINS];
    const ExprNode* mSeekExprs[MAXJOINS];
    RbNode* mNextNodes[MAXJOINS];
    uint32_t mJoinTables[MAXJOINS];
    uint16_t mRows[MAXJOINS];
    uint32_t mJoinTypes[MAXJOINS];
    // Comparisons of a table's condition that end its index walk: once one
    // fails, every later row in index order fails it too.
    static constexpr int kMaxWalkStops = 8;
    const ExprNode* mWalkStops[MAXJOINS][kMaxWalkStops];
    uint8_t mWalkStopCount[MAXJOINS];

  private:
    bool FilterHolds(const ExprNode* expr);
    KDbError StepTable(unsigned t, bool first);
    bool ConditionHolds(unsigned t);
    // Picks the seek and the stops of table t's index walk from its condition.
    void ChooseWalkBounds(unsigned t);
    void CollectWalkBounds(unsigned t, const ExprNode* expr, const ExprNode** equal, const ExprNode** start);
    bool PastWalkEnd(unsigned t) const;
    void FreeTrees();
};

}  // namespace Vy::Kodb
