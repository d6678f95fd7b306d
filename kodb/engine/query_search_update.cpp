// Row operations of a search that compute what they write: values from
// expression trees over the current combination, or whatever a registered
// query callback asks to write back.
#include "kodb/engine/base/kdb_assert.h"
#include "kodb/engine/db_manager.h"
#include "kodb/engine/expr_node.h"
#include "kodb/engine/kodb_debug.h"
#include "kodb/engine/query.h"
#include "kodb/engine/query_search.h"
#include "kodb/engine/table.h"

namespace Vy::Kodb {
namespace {

// Walks every matching combination, tables keyed by a written column in row
// order, counts it and hands it to `write`; answers how the walk ended
// (KDB_ERROR_NOROWRESOLVE after the last combination). A combination whose
// change is refused keeps its values and ends the walk with that code; the
// combinations written before it stay written.
template <typename Write>
KDbError WalkCombinationsToWrite(QuerySearch& search, const ColLiteral* literals, KDbReturn* ret, Write&& write) {
    search.PrepComplex();
    search.AvoidWrittenIndexes(literals);
    KDbError walk = search.SyncStart(0);
    while (walk == KDB_ERROR_NONE) {
        if (search.PassesFilter()) {
            const KDbError refused = write();
            if (refused != KDB_ERROR_NONE) return refused;
            ++ret->mRowsAffected;
        }
        walk = search.SyncSkip(search.mTblCount - 1);
    }
    return walk;
}

}  // namespace

KDbError QuerySearch::UpdateRows(const uint64_t* tableColList, ExprNode** values, KDbReturn* ret) {
    KDbReturn local;
    if (ret == nullptr) ret = &local;
    ret->mRowsAffected = 0;
    KDB_ASSERT(tableColList != nullptr && values != nullptr, "KDbQryUpdateRows: pUpdateList must be specified");
    if (tableColList == nullptr || values == nullptr) return ret->mError = KDB_ERROR_BADARG;
    ColLiteral literals[kMaxUpdateColumns + 1];
    int count = 0;
    for (; tableColList[count] != INVALIDTABLECOLREF; ++count) {
        if (count >= kMaxUpdateColumns) {
            KDB_FAIL("UpdateRows: Column reference list may not be terminated or to increase the number of columns that "
                     "can be updated at once, increase KDB_MAXUPDATECOLS.");
            return ret->mError = KDB_ERROR_BADARG;
        }
        literals[count] = ColLiteral{};
        literals[count].mColRef = uint32_t(tableColList[count]);
        literals[count].mTableRef = uint32_t(tableColList[count] >> 32);
    }
    if (count == 0) {
        KDB_FAIL("UpdateRows: pTblColRefList has no columns");
        return ret->mError = KDB_ERROR_BADARG;
    }
    literals[count].mColRef = 0xFFFFFFFFu;
    KDbError error = PrepColLits(literals);
    ExprNode* prepared[kMaxUpdateColumns] = {};
    for (int k = 0; k < count && error == KDB_ERROR_NONE; ++k) {
        error = ExprNode::SafePrepare(values[k], &prepared[k], mTables, mTblCount, false);
        // Only number columns take a computed 32-bit value.
        if (error == KDB_ERROR_NONE) {
            const int32_t type = mTables[LiteralTable(literals[k])]->GetColDef(uint8_t(literals[k].mColIdx))->mType;
            if (KDB_ColTypeIsPointer(type) || KDB_ColTypeIsBlob(type)) error = KDB_ERROR_BADARG;
        }
    }
    if (error == KDB_ERROR_NONE) {
        DbManager::ClearAllModFlags();
        KodbDebug::DumpUpdateExprs(this, tableColList, prepared);
        error = SetInUse();
    }
    if (error == KDB_ERROR_NONE) {
        TblColBits changed;
        changed.Clear();
        const KDbError walk = WalkCombinationsToWrite(*this, literals, ret, [&] {
            // Every value is computed before any is written, so that a = b,
            // b = a swaps the two.
            uint32_t results[kMaxUpdateColumns];
            for (int k = 0; k < count; ++k) {
                ExprValue result;
                result.mType = KDB_COLTYPE_UINT;
                result.d.mRaw = 0;
                ExprNode::SafeTest(prepared[k], &result, mTables, mRows);
                results[k] = result.d.mData.mUintData;
            }
            for (int k = 0; k < count; ++k) literals[k].mData.mUintData = results[k];
            KDbError refused = KDB_ERROR_NONE;
            FillFromColLits(literals, &changed, false, &refused);
            return refused;
        });
        UpdateQIdxsFromLits(literals, &changed);
        ClearInUse();
        if (walk != KDB_ERROR_NOROWRESOLVE || ret->mRowsAffected == 0) error = walk;
    }
    for (ExprNode* node : prepared)
        if (node != nullptr) node->FreeTree();
    Query::CallTriggers();
    return ret->mError = error;
}

KDbError QuerySearch::_KDbQryCallback(unsigned callbackName, ColLiteral* literals, unsigned short userValue,
                                      KDbReturn* ret) {
    KDbReturn local;
    if (ret == nullptr) ret = &local;
    ret->mRowsAffected = 0;
    const QueryCallback callback = DbManager::FindQueryCallback(callbackName);
    if (callback == nullptr) {
        KDB_FAIL("_KDbQryCallback: Unable to locate callback name!");
        return ret->mError = KDB_ERROR_CALLBACKNOTFOUND;
    }
    DbManager::ClearAllModFlags();
    KodbDebug::DumpCallback(this, callbackName, literals);
    // The begin call may ask for the first combination to be written back;
    // after each write-back the flag is cleared, so that each later
    // combination is written only when the callback asks again.
    bool writeBack = false;
    callback(nullptr, userValue, &writeBack);
    KDbError error = literals != nullptr ? PrepColLits(literals) : KDB_ERROR_NONE;
    if (error == KDB_ERROR_NONE) error = SetInUse();
    if (error == KDB_ERROR_NONE) {
        // The callback may change the literals' column indexes; each
        // combination hands it the resolved ones again.
        uint32_t columns[MAXCOLUMNS + 1];
        int count = 0;
        for (; literals != nullptr && literals[count].mColRef != 0xFFFFFFFFu; ++count) {
            KDB_ASSERT(count < MAXCOLUMNS + 1, "counter < (MAXCOLUMNS+1)");
            if (count >= MAXCOLUMNS + 1) break;
            columns[count] = literals[count].mColIdx;
        }
        TblColBits changed;
        changed.Clear();
        const KDbError walk = WalkCombinationsToWrite(*this, literals, ret, [&] {
            KDbError refused = KDB_ERROR_NONE;
            if (literals != nullptr) FillToColLits(literals);
            callback(literals, userValue, &writeBack);
            for (int i = 0; i < count; ++i) literals[i].mColIdx = columns[i];
            if (writeBack && literals != nullptr) {
                FillFromColLits(literals, &changed, false, &refused);
                writeBack = false;
            }
            return refused;
        });
        if (literals != nullptr) UpdateQIdxsFromLits(literals, &changed);
        Query::CallTriggers();
        ClearInUse();
        if (walk != KDB_ERROR_NOROWRESOLVE || ret->mRowsAffected == 0) error = walk;
    }
    callback(nullptr, userValue, nullptr);
    return ret->mError = error;
}

}  // namespace Vy::Kodb
