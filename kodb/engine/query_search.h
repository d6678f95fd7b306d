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

// Which literals of a list wrote a changed value during one operation.
struct TblColBits {
    uint8_t mBits[32];

    void Clear() {
        for (uint8_t& byte : mBits) byte = 0;
    }
    void Set(int literal) { mBits[literal / 8] |= uint8_t(1u << (literal % 8)); }
    bool Test(int literal) const { return (mBits[literal / 8] & (1u << (literal % 8))) != 0; }
};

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
    // The position of a literal's table: the joined table of its reference,
    // or the first for reference 0 (or any reference of a single table);
    // -1 when no joined table has it.
    int LiteralTable(const ColLiteral& literal) const;

    // Row operations over the matching combinations. Each starts from a
    // freshly built search and leaves it walked.
    KDbError PrepColLits(ColLiteral* literals);
    // Reads the current combination; a text literal's buffer must hold its
    // column (`capacities`, when given, were checked by the caller).
    void FillToColLits(ColLiteral* literals, const uint32_t* capacities = nullptr);
    // Writes the literals into the current combination, table by table;
    // true when something was written. A table that refuses its change
    // (Table::UpdateRow) keeps its row and ends the writing with that code
    // in `error`.
    bool FillFromColLits(ColLiteral* literals, TblColBits* changed, bool keepCache = false,
                         KDbError* error = nullptr);
    KDbError UpdateQIdxsFromLits(const ColLiteral* literals, const TblColBits* changed);
    // Single table with a condition: starts at the row the table's cache
    // remembers for that condition. `wholeSelection` asks for an entry
    // known to be the only row the condition selects.
    bool TryCache(bool wholeSelection = false);
    KDbError DeleteRow(bool useCache, KDbReturn* ret);
    KDbError SetRow(ColLiteral* literals, bool singleRow, bool useCache, KDbReturn* ret);
    // Inserts one destination row per matching combination, filled from the
    // literals (columns the destination lacks are not written); a row that
    // an index refuses is skipped. The Trig form raises the insert triggers.
    KDbError RowCopy(ColLiteral* literals, Table* destination, KDbReturn* ret);
    KDbError RowCopyTrig(ColLiteral* literals, Table* destination, KDbReturn* ret);
    // Writes computed values: entry k of the table-column list (table
    // reference high, column reference low) receives the 32-bit result of
    // value tree k, all evaluated before any is written.
    static constexpr int kMaxUpdateColumns = 32;
    KDbError UpdateRows(const uint64_t* tableColList, ExprNode** values, KDbReturn* ret);
    // Runs a registered query callback: once before the walk with no row,
    // once per matching combination with its values (written back when the
    // callback asks), and once after with no row.
    KDbError _KDbQryCallback(unsigned callbackName, ColLiteral* literals, unsigned short userValue, KDbReturn* ret);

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
    // Bounds of a table's index walk: comparisons of its walk column with a
    // constant, each tested with the operator that bounds the column from
    // the far side of the walk (an equality as "at most" in an ascending
    // index, "at least" in a descending one), so that once one fails every
    // later row in index order fails it too, wherever the walk began.
    struct WalkStop {
        const ExprNode* mNode;
        uint32_t mOperation;
    };
    static constexpr int kMaxWalkStops = 8;
    WalkStop mWalkStops[MAXJOINS][kMaxWalkStops];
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
    KDbError CopyMatchingRows(ColLiteral* literals, Table* destination, KDbReturn* ret, bool withTriggers);
};

}  // namespace Vy::Kodb
