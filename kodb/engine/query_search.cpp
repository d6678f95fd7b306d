// The join search: resolves and prepares a join list, picks an index per
// table, and walks the row combinations as nested loops with inner and left
// outer joins.
#include "kodb/engine/query_search.h"

#include <cstring>
#include <new>

#include "kodb/engine/base/bit_data.h"
#include "kodb/engine/base/kdb_assert.h"
#include "kodb/engine/base/print.h"
#include "kodb/engine/database.h"
#include "kodb/engine/db_manager.h"
#include "kodb/engine/expr_node.h"
#include "kodb/engine/kodb_debug.h"
#include "kodb/engine/memory/memory_manager.h"
#include "kodb/engine/table.h"
#include "kodb/engine/table_index.h"

namespace Vy::Kodb {
namespace {

// The comparisons that can place a walk in a sorted tree or bound it; inequality and range tests
// are left out.
bool IsSeekOperator(uint32_t op) {
    return op == KDB_OP_LT || op == KDB_OP_LE || op == KDB_OP_EQ || op == KDB_OP_GT || op == KDB_OP_GE;
}

}  // namespace

// The joins list ends at INVALIDTABLEREF. On success the caller owns the search and gives it back
// with Release or hands it to a QueryIndex. InitializeMembers picks no index: until PrepSimple or
// PrepComplex runs, each table is walked as a plain scan.
QuerySearch* QuerySearch::Create(Database* database, JoinExpr* joins, const ExprNode* filter, KDbError* error) {
    void* memory = nullptr;
    *error = DbManager::sQuerySearchPool.Alloc(&memory);
    if (*error != KDB_ERROR_NONE) return nullptr;
    std::memset(memory, 0, sizeof(QuerySearch));
    auto* search = static_cast<QuerySearch*>(memory);
    *error = search->InitializeMembers(database, joins, filter);
    if (*error != KDB_ERROR_NONE) {
        // InitializeMembers has already freed the trees and set the table count to 0, so this
        // merely returns the block to the pool.
        search->Release();
        return nullptr;
    }
    // Every query and one-call helper starts here; a developer who set the
    // analysis switch sees its join timed in both orders.
    if (KodbDebug::sAnalysisSwitch != 0) KodbDebug::AnalyzeQuery(search);
    return search;
}

// Clearing the pointers and the count makes a second call harmless, which the failure path of
// Create depends on.
void QuerySearch::FreeTrees() {
    if (mFilter != nullptr) mFilter->FreeTree();
    mFilter = nullptr;
    for (uint32_t i = 0; i < mTblCount; ++i) {
        if (mJoinExprs[i] != nullptr) mJoinExprs[i]->FreeTree();
        mJoinExprs[i] = nullptr;
    }
    mTblCount = 0;
}

// Gives back the prepared trees and the block. A temporary index that PrepSimple put in
// mWalkIndexes is not destroyed here.
void QuerySearch::Release() {
    FreeTrees();
    DbManager::sQuerySearchPool.Free(this);
}

// Reference 0 means the first table. A table joined twice is found at its first position, and -1
// means it is not in the join.
int QuerySearch::FindTable(uint32_t tableRef) const {
    for (uint32_t i = 0; i < mTblCount; ++i)
        if (tableRef == 0 || mTables[i]->mTableRef == tableRef) return int(i);
    return -1;
}

// Resolves each table and prepares its condition, then the filter. With one table the filter is
// merged into that table's condition; with several, PrepComplexFilter splits it. On failure the
// trees are freed and the table count is back at 0.
KDbError QuerySearch::InitializeMembers(Database* database, JoinExpr* joins, const ExprNode* filter) {
    mTblCount = 0;
    mFilter = nullptr;
    KDbError error = KDB_ERROR_NONE;
    uint32_t i = 0;
    for (; joins != nullptr && joins[i].mTableRef != INVALIDTABLEREF; ++i) {
        // Checked before the per-table arrays are written at this position.
        if (i >= uint32_t(MAXJOINS)) {
            KDB_FAIL("Querysearch: Number of tables exceeds MAXJOINS");
            error = KDB_ERROR_UNEXPECTED;
            break;
        }
        // Resolved from the first table's reference and then kept for the rest of the list.
        if (database == nullptr) {
            database = DbManager::GetDefaultDbForTable(joins[i].mTableRef);
            if (database == nullptr) {
                KDB_FAIL("Cannot resolve the tableref with default db");
                error = KDB_ERROR_DBNOTFOUND;
                break;
            }
        }
        if (database->IsBusy()) {
            KDB_FAIL("AsyncLoading is progress - db is locked");
            error = KDB_ERROR_LOCKED;
            break;
        }
        mTables[i] = database->InternalFindTable(joins[i].mTableRef);
        if (mTables[i] == nullptr) {
            KDB_FAIL("Cannot find the table in join");
            error = KDB_ERROR_TABLENOTFOUND;
            break;
        }
        mSeekExprs[i] = nullptr;
        mWalkIndexes[i] = nullptr;
        mNextNodes[i] = nullptr;
        mRows[i] = 0;
        mJoinTables[i] = 0;
        // The type given for the first table is ignored, as there is nothing before it to join to.
        mJoinTypes[i] = i == 0 ? 2u : joins[i].mJoinType;
        mJoinExprs[i] = nullptr;
        // Raised before the condition is prepared, so that FreeTrees also reaches this slot if
        // preparing fails halfway.
        mTblCount = i + 1;
        // The count i + 1 limits a condition to its own table and the earlier ones, whose rows are
        // already placed when the nested loops test it.
        error = ExprNode::SafePrepare(joins[i].mJoinExpr, &mJoinExprs[i], mTables, i + 1, false);
        if (error != KDB_ERROR_NONE) {
            KDB_FAIL("READ THE COMMENT ABOVE THE ASSERT LINE");
            break;
        }
    }
    if (error == KDB_ERROR_NONE && i == 0) {
        KDB_FAIL("KDbQrySelect: pJoinList contains no tables!");
        error = KDB_ERROR_BADARG;
    }
    if (error == KDB_ERROR_NONE) {
        mTblCount = i;
        if (mTblCount == 1) {
            ExprNode* prepared = nullptr;
            error = ExprNode::SafePrepare(filter, &prepared, mTables, 1, false);
            if (error == KDB_ERROR_NONE) {
                // One combined condition lets index scoring and walk bounds see both the join
                // condition and the filter.
                if (mJoinExprs[0] == nullptr) {
                    mJoinExprs[0] = prepared;
                } else if (prepared != nullptr) {
                    ExprNode* both = ExprNode::AllocNode();
                    if (both == nullptr) {
                        // Not linked into a tree yet, so FreeTrees would not find it.
                        prepared->FreeTree();
                        error = KDB_ERROR_NOMEMORY;
                    } else {
                        both->mOperation = KDB_OP_AND;
                        both->mLeftVal.mType = KDB_COLTYPE_UINTEXPR;
                        both->mLeftVal.d.mExpr = mJoinExprs[0];
                        both->mRightVal.mType = KDB_COLTYPE_UINTEXPR;
                        both->mRightVal.d.mExpr = prepared;
                        mJoinExprs[0] = both;
                    }
                }
            } else if (prepared != nullptr) {
                prepared->FreeTree();
            }
            mFilter = nullptr;
        } else {
            error = PrepComplexFilter(filter, &mFilter, true);
        }
    }
    if (error != KDB_ERROR_NONE) FreeTrees();
    return error;
}

namespace {
// Travels through PrepareCustom to PrepareChild. The flag says whether the parent node was reached
// through ANDs alone.
struct PushDownContext {
    QuerySearch* search;
    bool topAnd;
};
// In a AND (b OR c), a and the OR node are prepared with the flag still true, but b and c get
// false because their parent is not an AND, so neither is pushed down.
KDbError PrepareChild(void* context, const ExprNode* child, ExprNode** out, bool parentIsAnd) {
    auto* ctx = static_cast<PushDownContext*>(context);
    return ctx->search->PrepComplexFilter(child, out, ctx->topAnd && parentIsAnd);
}
}  // namespace

// Prepares one filter node and, below a chain of ANDs, moves comparisons with constants into the
// condition of their table, where rows are rejected before the inner loops start. Success with a
// null result means nothing is left to test at this node.
KDbError QuerySearch::PrepComplexFilter(const ExprNode* orig, ExprNode** out, bool topAnd) {
    *out = nullptr;
    if (orig == nullptr) return KDB_ERROR_NONE;
    // A constant that is true adds nothing to an AND and is dropped: a bare 1 vanishes, a bare 0
    // stays. For pointer types, non-null counts as true.
    if (orig->mOperation == KDB_OP_NOP && KDB_ColTypeIsStorage(orig->mLeftVal.mType) && topAnd) {
        const bool isFalse = KDB_ColTypeIsPointer(orig->mLeftVal.mType) ? orig->mLeftVal.d.mData.mStringData == nullptr
                                                                         : orig->mLeftVal.d.mData.mUintData == 0;
        if (!isFalse) return KDB_ERROR_NONE;
        // A false constant is kept so that it selects nothing.
        KDB_FAIL("PrepComplexFilter: node forces entire tree false");
    }
    PushDownContext context{this, topAnd};
    ExprNode* node = nullptr;
    const KDbError error = orig->PrepareCustom(&node, mTables, mTblCount, false, PrepareChild, &context);
    if (error != KDB_ERROR_NONE) {
        if (node != nullptr) node->FreeTree();
        return error;
    }
    if (node == nullptr) return KDB_ERROR_NONE;
    // Push a column-constant comparison down to its table's condition.
    if (topAnd && node->mLeftVal.mType == KDB_COLTYPE_TABLECOLREF && KDB_ColTypeIsStorage(node->mRightVal.mType) &&
        IsComparison(node->mOperation) && node->mOperation != KDB_OP_INRANGE && node->mOperation != KDB_OP_NOTINRANGE) {
        // The high half of a column reference is the table's position in the join, the low half
        // its column.
        const uint32_t t = node->mLeftVal.High();
        if (mJoinExprs[t] == nullptr) {
            mJoinExprs[t] = node;
        } else {
            // Repeated pushes nest as AND nodes with the older condition on the left, a shape
            // CollectWalkBounds can descend.
            ExprNode* both = ExprNode::AllocNode();
            if (both == nullptr) {
                node->FreeTree();
                KDB_FAIL("PrepComplexFilter: Memory pool alloc failed");
                return KDB_ERROR_NOMEMORY;
            }
            both->mOperation = KDB_OP_AND;
            both->mLeftVal.mType = KDB_COLTYPE_UINTEXPR;
            both->mLeftVal.d.mExpr = mJoinExprs[t];
            both->mRightVal.mType = KDB_COLTYPE_UINTEXPR;
            both->mRightVal.d.mExpr = node;
            mJoinExprs[t] = both;
        }
        return KDB_ERROR_NONE;
    }
    *out = node;
    return KDB_ERROR_NONE;
}

// Picks how the one table is walked. An index with score 0 is used directly; otherwise, if
// allowed, a temporary index holding just the passing rows in the wanted order is built and
// walked. The column positions are written into the caller's sort list.
KDbError QuerySearch::PrepSimple(ColSort* sort, bool allowTemp) {
    KDB_ASSERT(mTblCount == 1, "PrepSimple: Only supports non-joined queries (single table)");
    if (mTblCount != 1) return KDB_ERROR_BADARG;
    Table* table = mTables[0];
    mWalkIndexes[0] = nullptr;
    mSeekExprs[0] = nullptr;
    mNextNodes[0] = nullptr;
    mJoinTables[0] = 0;
    if (sort != nullptr) {
        for (int i = 0; sort[i].mColRef != 0xFFFFFFFFu; ++i) {
            if (i >= MAXLISTENTRIES) return KDB_ERROR_BADARG;
            sort[i].mColIdx = table->FindColumn(sort[i].mColRef);
            if (sort[i].mColIdx == NOCOLUMN || sort[i].mColRef == ROWNUMBERCOLUMN) {
                KDB_FAIL("PrepSimple: column not found!");
                return KDB_ERROR_COLNOTFOUND;
            }
        }
        if (sort[0].mColRef == 0xFFFFFFFFu) sort = nullptr;
    }
    mWalkStopCount[0] = 0;
    mRows[0] = 0;
    const ExprNode* condition = mJoinExprs[0];
    // Nothing to test or order: a null walk index means a scan in row order.
    if (condition == nullptr && sort == nullptr) return KDB_ERROR_NONE;
    uint32_t best = 0xFFFFFFFFu;
    TableIndex* kept = nullptr;
    const ExprNode* keptSeek = nullptr;
    for (TableIndex* index = table->mIndexes; index != nullptr; index = index->mNext) {
        // A temporary index holds the rows that passed one query's condition, not the whole table.
        if (index->mIsTemp) continue;
        const ExprNode* seek = nullptr;
        const uint32_t score = index->GetScore(condition, sort, &seek);
        // Lower is better, and on a tie the earlier index stays. Nothing can beat 0, so the search
        // ends there.
        if (score < best) {
            best = score;
            kept = index;
            keptSeek = seek;
            if (score == 0) break;
        }
    }
    // Without permission for a temporary index the best one found has to do; if there is none, the
    // table is scanned.
    if ((kept != nullptr && best == 0) || !allowTemp) {
        mWalkIndexes[0] = kept;
        mSeekExprs[0] = keptSeek;
        ChooseWalkBounds(0);
        return KDB_ERROR_NONE;
    }
    KDbError error = KDB_ERROR_NONE;
    TableIndex* temp = table->CreateTempIndex(sort, condition, &error);
    if (temp == nullptr) return error;
    // A temporary index without a sort list is keyed by row: rows added in
    // row order are appended without a descent.
    const bool byRow = sort == nullptr;
    // The best existing index narrows the rows that go into the temporary one. This search walks
    // it first, then is switched over to the new index.
    if (kept != nullptr) {
        mWalkIndexes[0] = kept;
        mSeekExprs[0] = keptSeek;
        ChooseWalkBounds(0);
        // The walk tested the condition; keyed by row, the rows it reaches
        // are marked first and added in row order.
        uint64_t* marks = nullptr;
        // One bit per row number, rounded up to whole words: 130 rows need 3 words.
        const uint32_t words = (uint32_t(table->mNextRow) + 63u) / 64u;
        if (byRow && words > 0) {
            marks = static_cast<uint64_t*>(KDB_ALLOC(words * sizeof(uint64_t)));
            // If the bitmap could not be allocated, the rows are added in walk order instead,
            // without the append shortcut.
            if (marks != nullptr) std::memset(marks, 0, words * sizeof(uint64_t));
        }
        KDbError walk = SyncStart(0);
        while (walk == KDB_ERROR_NONE) {
            if (marks != nullptr) {
                // Row 130 sets bit 2 of word 2.
                marks[mRows[0] / 64u] |= uint64_t(1) << (mRows[0] % 64u);
            } else {
                error = temp->RowAddPassed(mRows[0]);
                if (error != KDB_ERROR_NONE) break;
            }
            walk = SyncSkip(0);
        }
        for (uint32_t w = 0; marks != nullptr && w < words && error == KDB_ERROR_NONE; ++w) {
            // Takes the lowest set bit and clears it, so rows come out ascending, as the append
            // shortcut needs: bit 2 of word 2 gives row 130 again.
            for (uint64_t bits = marks[w]; bits != 0 && error == KDB_ERROR_NONE; bits &= bits - 1)
                error = temp->RowAddPassed(uint16_t(w * 64u + unsigned(__builtin_ctzll(bits))), true);
        }
        if (marks != nullptr) KDbFree(marks, int(words * sizeof(uint64_t)));
    } else {
        // No index helps, so the rows are scanned. They already come in row order and can be
        // appended directly.
        Table* tables[1] = {table};
        uint16_t rows[1];
        for (uint16_t row = 0; row < table->mNextRow && error == KDB_ERROR_NONE; ++row) {
            if (table->GetRowDeleted(row)) continue;
            rows[0] = row;
            if (ExprNode::Passes(condition, tables, rows)) error = temp->RowAddPassed(row, byRow);
        }
    }
    if (error != KDB_ERROR_NONE) {
        temp->Destroy();
        mWalkIndexes[0] = nullptr;
        return error;
    }
    mWalkIndexes[0] = temp;
    // The temporary index holds passing rows alone, so the walk needs neither a seek nor stops and
    // runs from first node to last.
    mSeekExprs[0] = nullptr;
    mWalkStopCount[0] = 0;
    mRows[0] = 0;
    mNextNodes[0] = temp->mTree.GetFirst();
    KodbDebug::DumpSearch(this);
    return KDB_ERROR_NONE;
}

// Picks an index for each table on its own, in join order. It can be run again on the same search,
// as Rebuild does, since the walk state is reset on the way.
KDbError QuerySearch::PrepComplex() {
    for (uint32_t i = 0; i < mTblCount; ++i) {
        uint8_t joinColumn = NOCOLUMN;
        ExprNode* joinNode = nullptr;
        // The first table has no earlier table to join to, so it is scored by its own condition
        // alone.
        if (i > 0) {
            unsigned other = 0;
            if (mJoinExprs[i] != nullptr) joinColumn = mJoinExprs[i]->FindJoinColumn(i, &other, &joinNode);
            mJoinTables[i] = other;
            if (mJoinExprs[i] != nullptr) mJoinExprs[i]->DebugValidateExprs(i);
        }
        mWalkIndexes[i] = nullptr;
        mNextNodes[i] = nullptr;
        mSeekExprs[i] = nullptr;
        mRows[i] = 0;
        uint32_t best = 0xFFFFFFFFu;
        for (TableIndex* index = mTables[i]->mIndexes; index != nullptr; index = index->mNext) {
            if (index->mIsTemp) continue;
            uint32_t score;
            const ExprNode* seek = nullptr;
            if (i == 0) {
                score = index->GetScore(mJoinExprs[0], nullptr, &seek);
            } else {
                score = index->GetJoinScore(this, i, joinColumn, joinNode);
                // A join seek is possible just when the join column is the index's first key,
                // because the tree is searched by that key.
                seek = (score < 0xFFFF && joinNode != nullptr && IsSeekOperator(joinNode->mOperation) &&
                        joinColumn == index->mTree.GetKey(0).mColIdx)
                           ? joinNode
                           : nullptr;
            }
            if (score < best) {
                best = score;
                mWalkIndexes[i] = index;
                mSeekExprs[i] = seek;
                if (score == 0) break;
            }
        }
        // Needs the index and seek chosen above, and may replace a seek on a constant.
        ChooseWalkBounds(i);
    }
    KodbDebug::DumpSearch(this);
    return KDB_ERROR_NONE;
}

// Computes the key value that the seek comparison's right side has now. The rows of earlier tables
// must already be placed, since it may read their columns. A missing outer row leaves the key 0.
void QuerySearch::ResolveSeekExpr(unsigned tblNum, uint64_t* out) const {
    const ExprValue& side = mSeekExprs[tblNum]->mRightVal;
    *out = 0;
    if (side.mType == KDB_COLTYPE_TABLECOLREF) {
        const unsigned j = side.High();
        Table* table = mTables[j];
        const ColDef& def = table->mColDefList[side.Low()];
        if (mRows[j] == NOROW) return;
        const uint8_t* row = table->RowPtr(mRows[j]);
        // The key is the address inside the row, not a copy of the text or bytes.
        if (KDB_ColTypeIsPointer(def.mType)) {
            *out = reinterpret_cast<uintptr_t>(row + def.mBitOffset / 8);
        } else {
            uint32_t value = 0;
            BitData::GetBitData(row, uint32_t(def.mBitOffset), def.mSize, &value, def.mType == KDB_COLTYPE_INT);
            *out = value;
        }
    } else if (KDB_ColTypeIsExpr(side.mType)) {
        ExprValue result;
        result.mType = KDB_COLTYPE_UINT;
        result.d.mRaw = 0;
        ExprNode::SafeTest(side.d.mExpr, &result, const_cast<Table**>(mTables), mRows);
        *out = KDB_ColTypeIsPointer(result.mType) ? reinterpret_cast<uintptr_t>(result.d.mData.mStringData)
                                                  : result.d.mData.mUintData;
    } else if (KDB_ColTypeIsPointer(side.mType)) {
        *out = reinterpret_cast<uintptr_t>(side.d.mData.mStringData);
    } else {
        *out = side.d.mData.mUintData;
    }
}

namespace {

// A comparison of table t's walk column with a constant.
bool IsWalkComparison(const ExprNode* node, unsigned t, uint8_t column) {
    // The column must be on the left; a constant on the left is not recognised here.
    return node->mLeftVal.mType == KDB_COLTYPE_TABLECOLREF && node->mLeftVal.High() == t &&
           node->mLeftVal.Low() == column && KDB_ColTypeIsStorage(node->mRightVal.mType) &&
           IsSeekOperator(node->mOperation);
}

}  // namespace

// Gathers from table t's condition the comparisons on the index's first key: stops that end the
// walk, the first equality, and the first bound the walk can start from. An OR node matches none
// of these and is not descended.
void QuerySearch::CollectWalkBounds(unsigned t, const ExprNode* expr, const ExprNode** equal, const ExprNode** start) {
    if (expr == nullptr) return;
    if (expr->mOperation == KDB_OP_AND) {
        // Only comparisons every passing row must meet: the AND chain.
        if (KDB_ColTypeIsExpr(expr->mLeftVal.mType)) CollectWalkBounds(t, expr->mLeftVal.d.mExpr, equal, start);
        if (KDB_ColTypeIsExpr(expr->mRightVal.mType)) CollectWalkBounds(t, expr->mRightVal.d.mExpr, equal, start);
        return;
    }
    const KeyColumn& key = mWalkIndexes[t]->mTree.GetKey(0);
    if (!IsWalkComparison(expr, t, key.mColIdx)) return;
    const uint32_t op = expr->mOperation;
    const bool ascending = key.mAscending != 0;
    // In an ascending index col < 10 ends the walk at the first 10, while col > 3 can start it. In
    // a descending index the roles swap.
    const bool endsWalk = op == KDB_OP_EQ || (ascending ? op == KDB_OP_LT || op == KDB_OP_LE : op == KDB_OP_GT || op == KDB_OP_GE);
    // An equality ends a walk only past its value: before it (a walk that a
    // join seek started lower) the rows that fail it still lead to it.
    const uint32_t stop = op != KDB_OP_EQ ? op : ascending ? uint32_t(KDB_OP_LE) : uint32_t(KDB_OP_GE);
    // Stops beyond the limit are dropped, which costs a longer walk but no wrong rows, as
    // ConditionHolds still tests each one.
    if (endsWalk && mWalkStopCount[t] < kMaxWalkStops) mWalkStops[t][mWalkStopCount[t]++] = {expr, stop};
    if (op == KDB_OP_EQ) {
        if (*equal == nullptr) *equal = expr;
    } else if (!endsWalk && *start == nullptr) {
        *start = expr;
    }
}

// Example for an ascending index with col >= 5 AND col < 9: the first comparison becomes the seek
// and the second a stop, so the walk visits 5 to 8 and ends on meeting 9.
void QuerySearch::ChooseWalkBounds(unsigned t) {
    mWalkStopCount[t] = 0;
    TableIndex* index = mWalkIndexes[t];
    if (index == nullptr || index->mIsTemp) return;
    const uint8_t column = index->mTree.GetKey(0).mColIdx;
    // Float keys get no bounds: a NaN fails every comparison yet sorts
    // first in a descending index, where a walk ending at the first row
    // that fails a bound would stop before the numbers.
    if (column == ROWNUMBERCOLUMN || column >= mTables[t]->mNumCols ||
        mTables[t]->mColDefList[column].mType == KDB_COLTYPE_FLOAT)
        return;
    const ExprNode* equal = nullptr;
    const ExprNode* start = nullptr;
    CollectWalkBounds(t, mJoinExprs[t], &equal, &start);
    // A seek on a join column follows the outer row and stays; otherwise
    // the walk starts at the narrowest constant bound found.
    const bool joinSeek = mSeekExprs[t] != nullptr && !KDB_ColTypeIsStorage(mSeekExprs[t]->mRightVal.mType);
    if (joinSeek) return;
    // An equality is preferred over a range bound. If neither was found, the seek chosen by the
    // scoring stays.
    if (equal != nullptr) {
        mSeekExprs[t] = equal;
    } else if (start != nullptr) {
        mSeekExprs[t] = start;
    }
}

// Needs mRows[t] to be the row just reached. For col = 7 in an ascending index the stop tests col
// <= 7, so a walk begun at 3 goes on past 3 and ends at 8.
bool QuerySearch::PastWalkEnd(unsigned t) const {
    for (int i = 0; i < mWalkStopCount[t]; ++i) {
        // The stop is a column against a constant: a copy of the node with
        // the bounding operator reads the same values.
        ExprNode bound = *mWalkStops[t][i].mNode;
        bound.mOperation = mWalkStops[t][i].mOperation;
        if (!ExprNode::Passes(&bound, const_cast<Table**>(mTables), mRows)) return true;
    }
    return false;
}

// Callers pass a null expression where there is no condition and rely on it being met.
bool QuerySearch::FilterHolds(const ExprNode* expr) { return ExprNode::Passes(expr, mTables, mRows); }

// Covers table t's own condition; mFilter is tested apart from it, once the whole combination is
// placed.
bool QuerySearch::ConditionHolds(unsigned t) { return FilterHolds(mJoinExprs[t]); }

// Moves table t to its first (first = true) or next candidate row; false
// when there is none.
KDbError QuerySearch::StepTable(unsigned t, bool first) {
    // Returns KDB_ERROR_NONE with mRows[t] set, or KDB_ERROR_NOROWRESOLVE with mRows[t] at NOROW.
    // It does not test the table's condition; SyncStart and SyncSkip do that.
    Table* table = mTables[t];
    TableIndex* index = mWalkIndexes[t];
    if (index != nullptr) {
        RbNode* node;
        if (first) {
            if (mSeekExprs[t] != nullptr) {
                // Only the first key is filled in; the operator tells Find on which side of that
                // value to land.
                uint64_t key[RBTree::kMaxKeys] = {};
                ResolveSeekExpr(t, &key[0]);
                node = index->mTree.Find(key, mSeekExprs[t]->mOperation);
            } else {
                node = index->mTree.GetFirst();
            }
        } else {
            node = mNextNodes[t];
        }
        if (node == nullptr) {
            mRows[t] = NOROW;
            return KDB_ERROR_NOROWRESOLVE;
        }
        mRows[t] = TableIndex::RowOf(node);
        // Fetched now, so the next step does not have to start from the current row's node, which
        // the caller may change in between.
        mNextNodes[t] = RBTree::Next(node);
        // Tested after mRows[t] is set, because the stops read the column through it.
        if (PastWalkEnd(t)) {
            mRows[t] = NOROW;
            mNextNodes[t] = nullptr;
            return KDB_ERROR_NOROWRESOLVE;
        }
        return KDB_ERROR_NONE;
    }
    // Resumes behind the current row, so mRows[t] must not be NOROW here. The sum is 32 bits wide
    // and cannot wrap at 65535.
    uint32_t row = first ? 0 : uint32_t(mRows[t]) + 1;
    while (row < table->mNextRow && table->GetRowDeleted(uint16_t(row))) ++row;
    if (row >= table->mNextRow) {
        mRows[t] = NOROW;
        return KDB_ERROR_NOROWRESOLVE;
    }
    mRows[t] = uint16_t(row);
    return KDB_ERROR_NONE;
}

// Finds the first combination of table t and those after it that fits the rows already placed
// before t. Each candidate row here starts the next table by recursion; if that finds nothing, the
// next candidate is tried.
KDbError QuerySearch::SyncStart(unsigned t) {
    KDbError result = StepTable(t, true);
    while (result == KDB_ERROR_NONE) {
        if (ConditionHolds(t)) {
            result = t + 1 < mTblCount ? SyncStart(t + 1) : KDB_ERROR_NONE;
            // Success and real errors both go straight back; just a missing match moves this table
            // on.
            if (result != KDB_ERROR_NOROWRESOLVE) return result;
        }
        result = StepTable(t, false);
    }
    // Reached when no row of this table led to a full combination. A left outer join then yields
    // one combination with the row missing, whose condition is not tested, and the tables after it
    // start from there.
    if (result == KDB_ERROR_NOROWRESOLVE && t > 0 && mJoinTypes[t] == KDB_JOIN_LEFTOUTER) {
        mRows[t] = NOROW;
        mNextNodes[t] = nullptr;
        return t + 1 < mTblCount ? SyncStart(t + 1) : KDB_ERROR_NONE;
    }
    return result;
}

// Moves to the next combination, called with the last table. Say a1 matches b1 and b2, and a2
// matches b3: from (a1, b1) it steps to (a1, b2), then B runs out, A steps to a2 and SyncStart
// finds b3.
KDbError QuerySearch::SyncSkip(unsigned t) {
    KDbError result = KDB_ERROR_NOROWRESOLVE;
    // A missing outer row has no successor, so that filler appears once and the walk backs up to
    // the table before.
    if (mRows[t] != NOROW) {
        for (;;) {
            if (StepTable(t, false) != KDB_ERROR_NONE) break;
            if (mSeekExprs[t] != nullptr && mWalkIndexes[t] != nullptr) {
                // With an equality seek the matching rows lie together in the index, so the first
                // row that fails it ends the run for this outer row.
                if (!ExprNode::Passes(mSeekExprs[t], mTables, mRows)) {
                    mRows[t] = NOROW;
                    break;
                }
            }
            if (ConditionHolds(t)) {
                result = t + 1 < mTblCount ? SyncStart(t + 1) : KDB_ERROR_NONE;
                if (result != KDB_ERROR_NOROWRESOLVE) break;
            }
        }
    }
    // Back up one table; when the first table has no more rows, its result ends the walk.
    if (result != KDB_ERROR_NONE && t > 0) return SyncSkip(t - 1);
    return result;
}

// Writing a key column moves the row's node within the index: raising values during an ascending
// walk could meet the same row again. Such tables fall back to a row scan, with the conditions
// still tested. Call it after the index choice and before SyncStart.
void QuerySearch::AvoidWrittenIndexes(const ColLiteral* literals) {
    for (int i = 0; literals != nullptr && literals[i].mColRef != 0xFFFFFFFFu; ++i) {
        const int t = LiteralTable(literals[i]);
        if (t < 0 || mWalkIndexes[t] == nullptr) continue;
        const uint8_t column = mTables[t]->FindColumn(literals[i].mColRef);
        const RBTree& tree = mWalkIndexes[t]->mTree;
        // Any key position counts, not just the first, since each one affects where the node sits.
        for (int k = 0; k < tree.GetKeyCount(); ++k) {
            if (tree.GetKey(k).mColIdx != column) continue;
            mWalkIndexes[t] = nullptr;
            mSeekExprs[t] = nullptr;
            mNextNodes[t] = nullptr;
            mWalkStopCount[t] = 0;
            break;
        }
    }
}

// Marks all tables of the join or none. A mark found on a table that is not a repeat within this
// join belongs to someone else, and the call is refused.
KDbError QuerySearch::SetInUse() {
    for (uint32_t i = 0; i < mTblCount; ++i) {
        if (mTables[i]->mFlags & KDB_TBLFLAG_INUSE) {
            // The same table twice in one join is marked once.
            bool earlier = false;
            for (uint32_t j = 0; j < i; ++j) earlier |= mTables[j] == mTables[i];
            if (earlier) continue;
            KDB_FAIL("SetInUse: Table is already in use!");
            // The tables before i were all marked by this call, so no foreign mark is cleared.
            for (uint32_t j = 0; j < i; ++j) mTables[j]->mFlags &= ~uint32_t(KDB_TBLFLAG_INUSE);
            return KDB_ERROR_INUSE;
        }
        mTables[i]->mFlags |= KDB_TBLFLAG_INUSE;
    }
    return KDB_ERROR_NONE;
}

// Call it just after SetInUse succeeded: it clears the marks without checking who set them.
void QuerySearch::ClearInUse() {
    for (uint32_t i = 0; i < mTblCount; ++i) mTables[i]->mFlags &= ~uint32_t(KDB_TBLFLAG_INUSE);
}

}  // namespace Vy::Kodb
