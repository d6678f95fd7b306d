// The two-order analyser of two-table inner joins: the join is counted in its
// own table order and reversed, and a reversed order that saves enough
// cycles is reported to the developer.
#include <cstring>
#include <initializer_list>
#include <x86intrin.h>

#include "kodb/engine/base/kdb_assert.h"
#include "kodb/engine/base/print.h"
#include "kodb/engine/db_manager.h"
#include "kodb/engine/expr_node.h"
#include "kodb/engine/kodb_debug.h"
#include "kodb/engine/query_search.h"

namespace Vy::Kodb {
namespace {

void AnalyzerRemapTables(ExprNode* node, const unsigned* tableMap) {
    for (ExprValue* side : {&node->mLeftVal, &node->mRightVal}) {
        if (side->mType == KDB_COLTYPE_TABLECOLREF) {
            side->SetWords(side->Low(), tableMap[side->High()]);
        } else if (KDB_ColTypeIsExpr(side->mType) && side->d.mExpr != nullptr) {
            AnalyzerRemapTables(side->d.mExpr, tableMap);
        }
    }
}

bool AnalyzerNamesTable(const ExprNode* node, unsigned position) {
    if (node == nullptr) return false;
    for (const ExprValue* side : {&node->mLeftVal, &node->mRightVal}) {
        if (side == &node->mRightVal && node->mOperation == KDB_OP_NOP) break;
        if (side->mType == KDB_COLTYPE_TABLECOLREF && side->High() == position) return true;
        if (KDB_ColTypeIsExpr(side->mType) && AnalyzerNamesTable(side->d.mExpr, position)) return true;
    }
    return false;
}

// A comparison of two columns, one of them of table position 1.
bool IsAnalyzerJoinComparison(const ExprNode* node) {
    return (node->mOperation & KDB_OPCLASS_COMPARE) != 0 && node->mLeftVal.mType == KDB_COLTYPE_TABLECOLREF &&
           node->mRightVal.mType == KDB_COLTYPE_TABLECOLREF &&
           (node->mLeftVal.High() == 1 || node->mRightVal.High() == 1);
}

// Takes the first join comparison out of the AND chain at *link, depth first
// and left side first; the AND node that held it gives way to its other side.
ExprNode* DetachAnalyzerJoin(ExprNode** link) {
    ExprNode* node = *link;
    if (node == nullptr || node->mOperation != KDB_OP_AND) return nullptr;
    ExprValue* sides[2] = {&node->mLeftVal, &node->mRightVal};
    for (int s = 0; s < 2; ++s) {
        ExprValue& side = *sides[s];
        ExprValue& other = *sides[1 - s];
        if (!KDB_ColTypeIsExpr(side.mType) || side.d.mExpr == nullptr) continue;
        if (IsAnalyzerJoinComparison(side.d.mExpr)) {
            ExprNode* found = side.d.mExpr;
            if (KDB_ColTypeIsExpr(other.mType) && other.d.mExpr != nullptr) {
                *link = other.d.mExpr;
                ExprNode::FreeNode(node);
            } else {
                node->mOperation = KDB_OP_NOP;
                node->mLeftVal = other;
                node->mRightVal.mType = KDB_COLTYPE_NULL;
                node->mRightVal.d.mRaw = 0;
            }
            return found;
        }
        if (ExprNode* found = DetachAnalyzerJoin(&side.d.mExpr); found != nullptr) return found;
    }
    return nullptr;
}

// Counts the combinations that pass the filter, timing preparation and walk.
KDbError CountAnalyzed(QuerySearch* search, uint32_t* count, uint64_t* cycles) {
    const uint64_t start = __rdtsc();
    *count = 0;
    KDbError error = search->PrepComplex();
    if (error == KDB_ERROR_NONE) error = search->SyncStart(0);
    while (error == KDB_ERROR_NONE) {
        if (search->PassesFilter()) ++*count;
        error = search->SyncSkip(search->mTblCount - 1);
    }
    *cycles = __rdtsc() - start;
    return error == KDB_ERROR_NOROWRESOLVE ? KDB_ERROR_NONE : error;
}

// The search's two tables in reverse order, with remapped copies of its
// trees and the join comparison moved to the new second table.
QuerySearch* BuildReversed(const QuerySearch* search) {
    void* memory = nullptr;
    if (DbManager::sQuerySearchPool.Alloc(&memory) != KDB_ERROR_NONE) return nullptr;
    std::memset(memory, 0, sizeof(QuerySearch));
    auto* reversed = static_cast<QuerySearch*>(memory);
    static constexpr unsigned kSwap[2] = {1, 0};
    reversed->mTblCount = 2;
    KDbError error = KDB_ERROR_NONE;
    for (unsigned i = 0; i < 2; ++i) {
        reversed->mTables[i] = search->mTables[kSwap[i]];
        reversed->mJoinTypes[i] = search->mJoinTypes[kSwap[i]];
        reversed->mRows[i] = 0;
        if (error == KDB_ERROR_NONE)
            error = KodbDebug::ExprCopyRemap(search->mJoinExprs[kSwap[i]], &reversed->mJoinExprs[i], kSwap);
    }
    if (error == KDB_ERROR_NONE) error = KodbDebug::ExprCopyRemap(search->mFilter, &reversed->mFilter, kSwap);
    if (error != KDB_ERROR_NONE) {
        reversed->Release();
        return nullptr;
    }
    ExprNode* join = nullptr;
    if (reversed->mJoinExprs[0] != nullptr && IsAnalyzerJoinComparison(reversed->mJoinExprs[0])) {
        join = reversed->mJoinExprs[0];
        reversed->mJoinExprs[0] = nullptr;
    } else {
        join = DetachAnalyzerJoin(&reversed->mJoinExprs[0]);
    }
    if (join == nullptr) {
        KDbPrintf("Unable to Analyze: Can't find join node\n");
        reversed->Release();
        return nullptr;
    }
    if (reversed->mJoinExprs[1] == nullptr) {
        reversed->mJoinExprs[1] = join;
    } else {
        ExprNode* both = ExprNode::AllocNode();
        if (both == nullptr) {
            join->FreeTree();
            reversed->Release();
            return nullptr;
        }
        both->mOperation = KDB_OP_AND;
        both->mLeftVal.mType = KDB_COLTYPE_UINTEXPR;
        both->mLeftVal.d.mExpr = join;
        both->mRightVal.mType = KDB_COLTYPE_UINTEXPR;
        both->mRightVal.d.mExpr = reversed->mJoinExprs[1];
        reversed->mJoinExprs[1] = both;
    }
    // The first table of a walk is met before any other row is set: a
    // condition of it that still reads the second table cannot run there.
    if (AnalyzerNamesTable(reversed->mJoinExprs[0], 1)) {
        KDbPrintf("Unable to Analyze: the first table's condition reads the second table\n");
        reversed->Release();
        return nullptr;
    }
    return reversed;
}

}  // namespace

KDbError KodbDebug::ExprCopyRemap(const ExprNode* source, ExprNode** out, const unsigned* tableMap) {
    *out = nullptr;
    if (source == nullptr) return KDB_ERROR_NONE;
    const KDbError error = source->Copy(out);
    if (*out != nullptr) AnalyzerRemapTables(*out, tableMap);
    return error;
}

void KodbDebug::AnalyzeQuery(QuerySearch* search) {
    if (sAnalysisSwitch == 0 || search->mTblCount != 2 || search->mJoinTypes[1] != KDB_JOIN_INNER) return;
    DbLock lock;
    KDbPrintf("Beginning Dual Table Anazlyzer...\n");
    QuerySearch* reversed = BuildReversed(search);
    if (reversed == nullptr) return;
    uint32_t counts[2] = {};
    uint64_t cycles[2] = {};
    QuerySearch* searches[2] = {search, reversed};
    bool complete = true;
    for (int k = 0; k < 2 && complete; ++k) {
        KDbPrintf(k == 0 ? "Original..." : "  Reversed...");
        if (CountAnalyzed(searches[k], &counts[k], &cycles[k]) != KDB_ERROR_NONE) {
            KDbPrintf("Aborted\n");
            complete = false;
        } else {
            KDbPrintf("%d rows, %u cycles\n", int(counts[k]), unsigned(cycles[k]));
        }
    }
    if (complete) {
        KDB_ASSERT(counts[0] == counts[1], "tbl1Count == tbl2Count");
        if (cycles[1] < cycles[0] && cycles[0] - cycles[1] >= sAnalysisSwitch) {
            KDbPrintf("OLD:");
            DumpSearch(search);
            KDbPrintf("NEW:");
            DumpSearch(reversed);
            KDbPrintf("This query should be reversed\n");
        }
    }
    reversed->Release();
}

}  // namespace Vy::Kodb
