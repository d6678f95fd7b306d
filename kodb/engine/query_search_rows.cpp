// Row operations of a search: moving values between the current combination
// and column literals, the table's row cache, and the delete and set walks.
// A walk that changes many rows collects the matching rows first and changes
// them afterwards in row order, so that a change never makes it meet a row
// twice.
#include <cstring>

#include "kodb/engine/base/kdb_assert.h"
#include "kodb/engine/base/print.h"
#include "kodb/engine/db_manager.h"
#include "kodb/engine/expr_node.h"
#include "kodb/engine/kodb_debug.h"
#include "kodb/engine/memory/memory_manager.h"
#include "kodb/engine/query.h"
#include "kodb/engine/query_index.h"
#include "kodb/engine/query_search.h"
#include "kodb/engine/row_cache.h"
#include "kodb/engine/table.h"
#include "kodb/engine/table_index.h"

namespace Vy::Kodb {
namespace {

// Reads one cell by kind: a blob is copied up to `capacity`, other pointer types into the
// literal's buffer, and the rest into the literal itself. Only blobs honour `capacity`; for the
// others the buffer must already be large enough.
void ReadColLiteral(Table* table, uint8_t column, uint16_t row, ColLiteral* literal, uint32_t capacity) {
    const ColDef& def = table->mColDefList[column];
    if (KDB_ColTypeIsBlob(def.mType)) {
        if (literal->mData.mStringData != nullptr)
            table->BlobGetData(&def, table->RowPtr(row), literal->mData.mStringData, capacity);
        return;
    }
    // A text or binary literal without a buffer is left as it is.
    if (KDB_ColTypeIsPointer(def.mType) && literal->mData.mStringData == nullptr) return;
    table->GetColData(&def, table->RowPtr(row), &literal->mData);
    // The terminator goes just past the cell, so a string column of 128 bits needs a buffer of 17
    // bytes, not 16.
    if (def.mType == KDB_COLTYPE_STRING) literal->mData.mStringData[def.mSize / 8] = 0;
}

// The rows of the first table that some matching combination holds, as a
// bit set of mNextRow bits; `first` the first of them the walk met.
KDbError CollectMatchingRows(QuerySearch* search, uint8_t** bits, uint32_t* bytes, uint16_t* found, uint16_t* first) {
    Table* table = search->mTables[0];
    *bytes = (uint32_t(table->mNextRow) + 8) / 8;
    *bits = static_cast<uint8_t*>(KDB_ALLOC(*bytes));
    // The size formula gives at least one byte, even for a table without rows: 0 rows take 1 byte,
    // 7 rows 1 and 8 rows 2. The caller owns the bits and frees them with the size returned in
    // `bytes`.
    if (*bits == nullptr) return KDB_ERROR_NOMEMORY;
    std::memset(*bits, 0, *bytes);
    *found = 0;
    *first = NOROW;
    search->PrepComplex();
    KDbError error = search->SyncStart(0);
    while (error == KDB_ERROR_NONE) {
        const uint16_t row = search->mRows[0];
        // In a join the same first-table row can appear in several combinations. The bit test
        // counts it once, so `found` is a number of rows, not of combinations.
        if (row != NOROW && search->PassesFilter() && ((*bits)[row / 8] & (1u << (row % 8))) == 0) {
            (*bits)[row / 8] |= uint8_t(1u << (row % 8));
            // First in walk order, which need not be the lowest row: an index walk that meets row
            // 5 and then row 2 leaves 5 here.
            if (*found == 0) *first = row;
            ++*found;
        }
        error = search->SyncSkip(search->mTblCount - 1);
    }
    // The walk ends by running out of rows, so that code means success, also when nothing matched.
    return error == KDB_ERROR_NOROWRESOLVE ? KDB_ERROR_NONE : error;
}

}  // namespace

int QuerySearch::LiteralTable(const ColLiteral& literal) const {
    const uint32_t ref = literal.mTableRef;
    // The reference 0xFFFFFFFF is taken as the first table too, just like 0.
    if (mTblCount == 1 || ref == 0 || ref == 0xFFFFFFFFu) return 0;
    return FindTable(ref);
}

// Resolves each literal to a column index and stores it in the caller's list, stopping at the
// first one that fails. SetRow depends on these indexes when it checks whether its condition reads
// a written column.
KDbError QuerySearch::PrepColLits(ColLiteral* literals) {
    for (int i = 0; literals[i].mColRef != 0xFFFFFFFFu; ++i) {
        const int position = LiteralTable(literals[i]);
        if (position < 0) {
            KDB_FAIL("PrepColLits: Table reference not found");
            return KDB_ERROR_TABLENOTFOUND;
        }
        literals[i].mColIdx = mTables[position]->FindColumn(literals[i].mColRef);
        if (literals[i].mColIdx == NOCOLUMN) {
            KDB_FAIL("PrepColLits: Column reference not found");
            return KDB_ERROR_COLNOTFOUND;
        }
    }
    return KDB_ERROR_NONE;
}

// Looks tables and columns up itself, so it does not depend on the indexes PrepColLits stores. A
// literal whose table or column is not found keeps its old value.
void QuerySearch::FillToColLits(ColLiteral* literals, const uint32_t* capacities) {
    for (int i = 0; literals[i].mColRef != 0xFFFFFFFFu; ++i) {
        const int position = LiteralTable(literals[i]);
        if (position < 0) {
            KDB_FAIL("tblNum < mTblCount");
            continue;
        }
        Table* table = mTables[position];
        const uint8_t column = table->FindColumn(literals[i].mColRef);
        if (column == NOCOLUMN) continue;
        const uint16_t row = mRows[position];
        // The table has no row in this combination, as an outer join allows. The literal is
        // emptied so that it does not keep the value of the combination before.
        if (row == NOROW) {
            const int32_t type = table->GetColDef(column)->mType;
            if (KDB_ColTypeIsPointer(type) || KDB_ColTypeIsBlob(type)) {
                if (literals[i].mData.mStringData != nullptr) literals[i].mData.mStringData[0] = 0;
            } else {
                literals[i].mData.mUintData = 0;
            }
            continue;
        }
        // Without a capacity list a blob is copied with no effective limit, so the buffer must
        // hold the longest value.
        ReadColLiteral(table, column, row, &literals[i], capacities != nullptr ? capacities[i] : 0xFFFFFFFFu);
    }
}

// Goes through the tables in join order and hands each one touched the whole literal list, so all
// changes to one row are made in a single UpdateRow call. `changed` is not cleared here, which
// lets a caller gather the bits of many rows; the caller must clear it first.
bool QuerySearch::FillFromColLits(ColLiteral* literals, TblColBits* changed, bool keepCache, KDbError* error) {
    if (error != nullptr) *error = KDB_ERROR_NONE;
    bool written = false;
    for (uint32_t t = 0; t < mTblCount; ++t) {
        bool touches = false;
        for (int i = 0; literals[i].mColRef != 0xFFFFFFFFu && !touches; ++i) touches = LiteralTable(literals[i]) == int(t);
        if (!touches) continue;
        // There is no row to write to. For a left outer join this is expected and passes silently;
        // for other joins it is reported, and the remaining tables are still written.
        if (mRows[t] == NOROW) {
            if (mJoinTypes[t] != KDB_JOIN_LEFTOUTER)
                KDbWarning(__FILE__, __LINE__, "mRows[i] != NOROW",
                           "KDbQryFillFromColLits: Attempt to fill a non-existant row/column (outer join?)");
            continue;
        }
        bool wrote = false;
        const KDbError refused = mTables[t]->UpdateRow(mRows[t], literals, this, int(t), changed, keepCache, &wrote);
        // Taken over before the refusal is tested, so true can be returned together with an error
        // when an earlier table was already written.
        written |= wrote;
        if (refused != KDB_ERROR_NONE) {
            if (error != nullptr) *error = refused;
            break;
        }
    }
    return written;
}

// Looks through all queries for query indexes that use a written column and rebuilds them. A null
// `changed` counts every literal as written.
KDbError QuerySearch::UpdateQIdxsFromLits(const ColLiteral* literals, const TblColBits* changed) {
    for (Query* q = DbManager::sQueryList; q != nullptr; q = q->mNext) {
        if (q->mQueryType != KDB_QRYTYPE_QINDEX) continue;
        QueryIndex* qidx = q->GetQueryIndexObject();
        for (int i = 0; literals[i].mColRef != 0xFFFFFFFFu; ++i) {
            if (changed != nullptr && !changed->Test(i)) continue;
            const int position = LiteralTable(literals[i]);
            if (position < 0) continue;
            Table* table = mTables[position];
            if (qidx->CheckUsage(table, table->FindColumn(literals[i].mColRef))) {
                // One rebuild brings the whole join result up to date.
                qidx->Rebuild(&q->mPositionNode);
                // Leaves only the literal loop; the next query in the list is still checked.
                break;
            }
        }
    }
    return KDB_ERROR_NONE;
}

// On success the cached row becomes the current row, as if a walk had stopped there. On failure
// mRows is untouched and the caller must walk.
bool QuerySearch::TryCache(bool wholeSelection) {
    if (mTblCount != 1 || mJoinExprs[0] == nullptr) return false;
    Table* table = mTables[0];
    const Cache* cache = table->mCache;
    if (cache == nullptr || (wholeSelection && !cache->mOnlyRow) || !cache->Matches(mJoinExprs[0])) return false;
    // The remembered row may have been deleted, or the table may have shrunk below it, since the
    // entry was made.
    if (cache->mRow >= table->mNextRow || table->GetRowDeleted(cache->mRow)) return false;
    mRows[0] = cache->mRow;
    return true;
}

// Deletes rows of the first table only; further joined tables just help to select them. The
// matching rows are collected before the first delete, because deleting would change the indexes
// the walk follows.
KDbError QuerySearch::DeleteRow(bool useCache, KDbReturn* ret) {
    KDbReturn local;
    if (ret == nullptr) ret = &local;
    ret->mRowsAffected = 0;
    Table* table = mTables[0];
    if (table->IsReadOnlyData()) return ret->mError = KDB_ERROR_UNSUPPORTED;
    DbManager::ClearAllModFlags();
    KodbDebug::DumpDelete(this);
    // Only an entry known to be the whole selection stands for a delete of
    // every matching row.
    if (useCache && TryCache(true)) {
        const uint16_t row = mRows[0];
        // If the tables cannot be taken into use, nothing has been deleted and the error is
        // returned with a count of zero.
        KDbError error = SetInUse();
        if (error == KDB_ERROR_NONE) {
            table->FreeCache();
            table->DeleteRowEverywhere(row);
            ++ret->mRowsAffected;
            table->ResetWhenAllDeleted();
            ClearInUse();
            Query::CallTriggers();
        }
        return ret->mError = error;
    }
    uint8_t* bits = nullptr;
    uint32_t bytes = 0;
    uint16_t found = 0;
    uint16_t first = NOROW;
    KDbError error = CollectMatchingRows(this, &bits, &bytes, &found, &first);
    if (error == KDB_ERROR_NONE) error = SetInUse();
    if (error == KDB_ERROR_NONE) {
        table->FreeCache();
        // Taken before deleting, so the loop keeps to the range the bits were collected for even
        // if mNextRow changes.
        const uint16_t used = table->mNextRow;
        for (uint32_t row = 0; row < used; ++row) {
            if ((bits[row / 8] & (1u << (row % 8))) == 0) continue;
            // Checked again for each row, because an earlier DeleteRowEverywhere may already have
            // removed it. Such a row is neither deleted twice nor counted.
            if (table->mRowData == nullptr || row >= table->mNextRow || table->GetRowDeleted(uint16_t(row))) continue;
            table->DeleteRowEverywhere(uint16_t(row));
            ++ret->mRowsAffected;
        }
        table->ResetWhenAllDeleted();
        ClearInUse();
    }
    KDbFree(bits, int(bytes));
    // Called after ClearInUse, so the triggers do not run while this search holds its tables.
    if (ret->mRowsAffected > 0) Query::CallTriggers();
    // Unlike SetRow, a delete that matches nothing returns no error; only the count of zero shows
    // it.
    return ret->mError = error;
}

// Writes the literals in one of four ways: into the cached row, into each combination of a join,
// into the first matching row, or into all matching rows of a single table. The ways share the
// cache handling, the rebuild of query indexes and the triggers at the end.
KDbError QuerySearch::SetRow(ColLiteral* literals, bool singleRow, bool useCache, KDbReturn* ret) {
    KDbReturn local;
    if (ret == nullptr) ret = &local;
    ret->mRowsAffected = 0;
    KDB_ASSERT(literals != nullptr, "KDbQrySetRow: pColListLst must be specified");
    if (literals == nullptr) return ret->mError = KDB_ERROR_BADARG;
    Table* table = mTables[0];
    if (table->IsReadOnlyData()) return ret->mError = KDB_ERROR_UNSUPPORTED;
    TblColBits changed;
    // The bits gather over all rows written below and later tell which query indexes to rebuild.
    changed.Clear();
    DbManager::ClearAllModFlags();
    KodbDebug::DumpUpdate(this, literals, singleRow);
    KDbError error = PrepColLits(literals);
    // Comes after the literals are resolved, so both failures can return at once without anything
    // to release.
    if (error == KDB_ERROR_NONE) error = SetInUse();
    if (error != KDB_ERROR_NONE) return ret->mError = error;
    // A write of a column the condition reads may take the row out of what
    // the condition selects: the cache cannot stay.
    const ExprNode* condition = mTblCount == 1 ? mJoinExprs[0] : nullptr;
    bool testsWritten = false;
    for (int i = 0; condition != nullptr && literals[i].mColRef != 0xFFFFFFFFu; ++i)
        testsWritten |= condition->UsesColumn(literals[i].mColIdx, 0);
    uint16_t matched = 0;
    uint16_t matchedRow = NOROW;
    bool onlyRow = false;
    // A single-row write accepts any remembered row that matches. A write to all rows needs an
    // entry known to be the only match, or other rows would be missed.
    if (useCache && TryCache(!singleRow)) {
        if (testsWritten) table->FreeCache();
        // The entry is kept only when the condition reads none of the written columns.
        FillFromColLits(literals, &changed, !testsWritten, &error);
        ret->mRowsAffected = error == KDB_ERROR_NONE ? 1 : 0;
    } else {
        if (mTblCount > 1) {
            // A join writes each combination as the walk meets it; tables
            // keyed by a written column are walked in row order.
            PrepComplex();
            // Must stand between PrepComplex and SyncStart, so that the walk begins with the
            // indexes that remain.
            AvoidWrittenIndexes(literals);
            KDbError walk = SyncStart(0);
            while (walk == KDB_ERROR_NONE) {
                if (PassesFilter()) {
                    FillFromColLits(literals, &changed, false, &error);
                    if (error != KDB_ERROR_NONE) break;
                    // Counts combinations, so a first-table row joined to three others counts
                    // three times. The result of FillFromColLits is ignored, so a combination that
                    // already held the values counts as well.
                    ++matched;
                    if (singleRow) break;
                }
                walk = SyncSkip(mTblCount - 1);
            }
            // Leaving the loop by a break keeps walk at KDB_ERROR_NONE; only a real failure of the
            // walk is taken over here.
            if (error == KDB_ERROR_NONE && walk != KDB_ERROR_NONE && walk != KDB_ERROR_NOROWRESOLVE) error = walk;
        } else if (singleRow) {
            // The row a single-row read finds: the first the walk meets.
            PrepComplex();
            KDbError walk = SyncStart(0);
            while (walk == KDB_ERROR_NONE && !PassesFilter()) walk = SyncSkip(0);
            if (walk == KDB_ERROR_NONE) {
                matchedRow = mRows[0];
                FillFromColLits(literals, &changed, false, &error);
                matched = error == KDB_ERROR_NONE ? 1 : 0;
            } else if (walk != KDB_ERROR_NOROWRESOLVE) {
                error = walk;
            }
        } else {
            uint8_t* bits = nullptr;
            uint32_t bytes = 0;
            uint16_t found = 0;
            error = CollectMatchingRows(this, &bits, &bytes, &found, &matchedRow);
            // A row whose change is refused keeps its values and ends the
            // update; the rows written before it stay written.
            for (uint32_t row = 0; error == KDB_ERROR_NONE && row < table->mNextRow; ++row) {
                if ((bits[row / 8] & (1u << (row % 8))) == 0) continue;
                // The walk is over by now, so the current row is set by hand for FillFromColLits,
                // which writes to mRows.
                mRows[0] = uint16_t(row);
                FillFromColLits(literals, &changed, false, &error);
                if (error == KDB_ERROR_NONE) ++matched;
            }
            KDbFree(bits, int(bytes));
            // Only this way sees the whole selection. The single-row way stops at its first match
            // and leaves onlyRow false, so its cache entry cannot later stand for a delete of all
            // matches.
            onlyRow = found == 1;
        }
        ret->mRowsAffected = matched;
        // With exactly one row written, matchedRow is that row in both single-table ways.
        if (error == KDB_ERROR_NONE && mTblCount == 1 && matched == 1 && useCache && condition != nullptr) {
            table->FreeCache();
            if (!testsWritten) {
                table->mCache = Cache::Create(condition, matchedRow, onlyRow);
                KDB_ASSERT(table->mCache != nullptr, "Failed to create the cache");
            }
        } else {
            // Several rows, a join, an error or an unwanted cache: every joined table drops its
            // entry.
            for (uint32_t t = 0; t < mTblCount; ++t) mTables[t]->FreeCache();
        }
    }
    // Also runs after an error, since rows written before a refusal stay written and the query
    // indexes must follow them.
    UpdateQIdxsFromLits(literals, &changed);
    ClearInUse();
    if (ret->mRowsAffected > 0) Query::CallTriggers();
    // Tells the caller that nothing was selected, unless a more specific error is already set.
    if (error == KDB_ERROR_NONE && ret->mRowsAffected == 0) error = KDB_ERROR_NOROWRESOLVE;
    return ret->mError = error;
}

}  // namespace Vy::Kodb
