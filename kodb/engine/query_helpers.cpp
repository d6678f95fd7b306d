// The one-call query helpers: each builds a join search under the engine
// lock, runs one of its row operations and releases it.
#include "kodb/engine/query_helpers.h"

#include <cstring>

#include "kodb/engine/base/kdb_assert.h"
#include "kodb/engine/database.h"
#include "kodb/engine/expr_node.h"
#include "kodb/engine/query.h"
#include "kodb/engine/query_search.h"
#include "kodb/engine/row_cache.h"
#include "kodb/engine/table.h"

namespace Vy::Kodb {
KDbError KDbQryGetSingleRow(Database* database, JoinExpr* joins, ExprNode* filter, bool useCache,
                            ColLiteral* literals, const uint32_t* capacities) {
    DbLock lock;
    KDbError error = KDB_ERROR_NONE;
    QuerySearch* search = QuerySearch::Create(database, joins, filter, &error);
    if (search == nullptr) return error;
    if (!(useCache && search->TryCache())) {
        search->PrepComplex();
        error = search->SyncStart(0);
        while (error == KDB_ERROR_NONE && !search->PassesFilter()) error = search->SyncSkip(search->mTblCount - 1);
        const ExprNode* condition = search->mTblCount == 1 ? search->mJoinExprs[0] : nullptr;
        if (error == KDB_ERROR_NONE && useCache && condition != nullptr) {
            Table* first = search->mTables[0];
            first->FreeCache();
            first->mCache = Cache::Create(condition, search->mRows[0]);
        }
    }
    if (error == KDB_ERROR_NONE && literals != nullptr) error = search->PrepColLits(literals);
    for (int i = 0; error == KDB_ERROR_NONE && literals != nullptr && literals[i].mColRef != 0xFFFFFFFFu; ++i) {
        // A buffer too small for its column is refused before anything is read.
        const uint32_t capacity = capacities != nullptr ? capacities[i] : 0xFFFFFFFFu;
        const ColDef& def = search->mTables[search->LiteralTable(literals[i])]->mColDefList[literals[i].mColIdx];
        const uint32_t needed = def.mType == KDB_COLTYPE_STRING ? def.mSize / 8 + 1
                                : def.mType == KDB_COLTYPE_BINARY ? def.mSize / 8
                                                                   : 1;
        if (literals[i].mData.mStringData != nullptr && KDB_ColTypeIsPointer(def.mType) && needed > capacity)
            error = KDB_ERROR_BADARG;
        if (KDB_ColTypeIsBlob(def.mType) && literals[i].mData.mStringData != nullptr && capacity == 0)
            error = KDB_ERROR_BADARG;
    }
    if (error == KDB_ERROR_NONE && literals != nullptr) search->FillToColLits(literals, capacities);
    search->Release();
    return error;
}

static KDbError SetRows(Database* database, JoinExpr* joins, ExprNode* filter, ColLiteral* literals, bool single,
                       bool useCache, KDbReturn* ret) {
    DbLock lock;
    KDbReturn local;
    if (ret == nullptr) ret = &local;
    ret->mRowsAffected = 0;
    KDbError error = KDB_ERROR_NONE;
    QuerySearch* search = QuerySearch::Create(database, joins, filter, &error);
    if (search == nullptr) return ret->mError = error;
    error = search->SetRow(literals, single, useCache, ret);
    search->Release();
    return error;
}

KDbError KDbQrySetRow(Database* database, JoinExpr* joins, ExprNode* filter, ColLiteral* literals, bool useCache,
                      KDbReturn* ret) {
    return SetRows(database, joins, filter, literals, false, useCache, ret);
}

KDbError KDbQrySetSingleRow(Database* database, JoinExpr* joins, ExprNode* filter, ColLiteral* literals,
                            bool useCache, KDbReturn* ret) {
    return SetRows(database, joins, filter, literals, true, useCache, ret);
}

KDbError KDbQryDeleteRows(Database* database, JoinExpr* joins, ExprNode* filter, bool useCache, KDbReturn* ret) {
    DbLock lock;
    KDbReturn local;
    if (ret == nullptr) ret = &local;
    ret->mRowsAffected = 0;
    KDbError error = KDB_ERROR_NONE;
    QuerySearch* search = QuerySearch::Create(database, joins, filter, &error);
    if (search == nullptr) return ret->mError = error;
    error = search->DeleteRow(useCache, ret);
    search->Release();
    return error;
}

namespace {

// Orders two text or binary cells of a column as its index does; a null cell
// (the missing row of a left outer join) is empty.
int CompareCells(const ColDef* def, const uint8_t* a, const uint8_t* b) {
    const uint32_t width = def->mSize / 8;
    if (def->mType == KDB_COLTYPE_STRING)
        return ExprNode::CompareStrings(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b), width);
    for (uint32_t i = 0; i < width; ++i) {
        const int8_t x = a != nullptr ? int8_t(a[i]) : 0;
        const int8_t y = b != nullptr ? int8_t(b[i]) : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

void CopyCell(const ColDef* def, const uint8_t* cell, char* buffer) {
    const uint32_t width = def->mSize / 8;
    if (cell != nullptr) {
        std::memcpy(buffer, cell, width);
    } else {
        std::memset(buffer, 0, width);
    }
    if (def->mType == KDB_COLTYPE_STRING) buffer[width] = 0;
}

}  // namespace

KDbError KDbQryColStats(Database* database, JoinExpr* joins, ExprNode* filter, uint64_t tableColRef, ColStats* stats,
                        KDbReturn* ret, const uint32_t* bufferBytes) {
    DbLock lock;
    KDbReturn local;
    if (ret == nullptr) ret = &local;
    ret->mRowsAffected = 0;
    KDB_ASSERT(stats != nullptr, "KDbQryColStats: pColStats must be specified");
    if (stats == nullptr) return ret->mError = KDB_ERROR_BADARG;
    char* const minBuffer = stats->mMin.mStringData;
    char* const maxBuffer = stats->mMax.mStringData;
    *stats = ColStats{};
    if (database != nullptr && database->IsBusy()) {
        KDB_FAIL("AsyncLoading is progress - db is locked");
        return ret->mError = KDB_ERROR_LOCKED;
    }
    KDbError error = KDB_ERROR_NONE;
    QuerySearch* search = QuerySearch::Create(database, joins, filter, &error);
    if (search == nullptr) return ret->mError = error;
    const uint32_t tableRef = uint32_t(tableColRef >> 32);
    const int position = search->mTblCount > 1 && tableRef != 0 ? search->FindTable(tableRef) : 0;
    if (position < 0) {
        KDB_FAIL("_KDbQryColStats: table not found");
        search->Release();
        return ret->mError = KDB_ERROR_TABLENOTFOUND;
    }
    Table* table = search->mTables[position];
    const uint8_t column = table->FindColumn(uint32_t(tableColRef));
    if (column == NOCOLUMN) {
        KDB_FAIL("_KDbQryColStats: column not found");
        search->Release();
        return ret->mError = KDB_ERROR_COLNOTFOUND;
    }
    const ColDef* def = table->GetColDef(column);
    KDB_ASSERT(!KDB_ColTypeIsBlob(def->mType), "_KDbQryColStats: unable to return column stats on blob columns");
    const bool number = def->mType == KDB_COLTYPE_INT || def->mType == KDB_COLTYPE_UINT || def->mType == KDB_COLTYPE_FLOAT;
    const bool cells = KDB_ColTypeIsPointer(def->mType);
    if (cells && bufferBytes != nullptr) {
        const uint32_t needed = def->mSize / 8 + (def->mType == KDB_COLTYPE_STRING ? 1 : 0);
        if ((minBuffer != nullptr && bufferBytes[0] < needed) || (maxBuffer != nullptr && bufferBytes[1] < needed)) {
            KDB_FAIL("_KDbQryColStats: a buffer cannot hold the column");
            search->Release();
            return ret->mError = KDB_ERROR_BADARG;
        }
    }
    const uint8_t* minCell = nullptr;
    const uint8_t* maxCell = nullptr;
    search->PrepComplex();
    error = search->SyncStart(0);
    while (error == KDB_ERROR_NONE) {
        if (search->PassesFilter()) {
            ColData value;
            value.mUintData = 0;
            const uint16_t row = search->mRows[position];
            const bool first = stats->mCount == 0;
            if (number && row != NOROW) table->GetColData(def, table->RowPtr(row), &value);
            if (number) {
                switch (def->mType) {
                    case KDB_COLTYPE_INT:
                        if (first || value.mIntData < stats->mMin.mIntData) stats->mMin.mIntData = value.mIntData;
                        if (first || value.mIntData > stats->mMax.mIntData) stats->mMax.mIntData = value.mIntData;
                        stats->mSum.mUintData += value.mUintData;
                        break;
                    case KDB_COLTYPE_UINT:
                        if (first || value.mUintData < stats->mMin.mUintData) stats->mMin.mUintData = value.mUintData;
                        if (first || value.mUintData > stats->mMax.mUintData) stats->mMax.mUintData = value.mUintData;
                        stats->mSum.mUintData += value.mUintData;
                        break;
                    default:
                        if (first || value.mFloatData < stats->mMin.mFloatData) stats->mMin.mFloatData = value.mFloatData;
                        if (first || value.mFloatData > stats->mMax.mFloatData) stats->mMax.mFloatData = value.mFloatData;
                        stats->mSum.mFloatData += value.mFloatData;
                        break;
                }
            } else if (cells) {
                // Rows do not move during the walk: the cells are copied at its end.
                const uint8_t* cell = row != NOROW ? table->RowPtr(row) + def->mBitOffset / 8 : nullptr;
                if (first || CompareCells(def, cell, minCell) < 0) minCell = cell;
                if (first || CompareCells(def, cell, maxCell) > 0) maxCell = cell;
            }
            ++stats->mCount;
            ++ret->mRowsAffected;
        }
        error = search->SyncSkip(search->mTblCount - 1);
    }
    search->Release();
    if (cells) {
        stats->mMin.mStringData = minBuffer;
        stats->mMax.mStringData = maxBuffer;
        if (stats->mCount > 0 && minBuffer != nullptr) CopyCell(def, minCell, minBuffer);
        if (stats->mCount > 0 && maxBuffer != nullptr) CopyCell(def, maxCell, maxBuffer);
    }
    if (error == KDB_ERROR_NOROWRESOLVE && stats->mCount > 0) error = KDB_ERROR_NONE;
    return ret->mError = error;
}

KDbError KDbQryGetSingleColumn(Database* database, JoinExpr* joins, ExprNode* filter, uint64_t tableColRef, void* out,
                               uint16_t width) {
    DbLock lock;
    if (database != nullptr && database->IsBusy()) {
        KDB_FAIL("AsyncLoading is in progress - db is locked");
        return KDB_ERROR_LOCKED;
    }
    if (width != 1 && width != 2 && width != 4) {
        KDB_FAIL("KDbQryGetSingleColumn: unknown buffer size!");
        return KDB_ERROR_UNEXPECTED;
    }
    ColLiteral literals[2] = {};
    literals[0].mTableRef = uint32_t(tableColRef >> 32);
    literals[0].mColRef = uint32_t(tableColRef);
    literals[1].mColRef = 0xFFFFFFFFu;
    const uint32_t capacities[2] = {0, 0};  // a text column has no room here
    const KDbError error = KDbQryGetSingleRow(database, joins, filter, false, literals, capacities);
    if (error == KDB_ERROR_NONE) std::memcpy(out, &literals[0].mData.mUintData, width);
    return error;
}

KDbError KDbQrySetColumn(Database* database, JoinExpr* joins, ExprNode* filter, uint64_t tableColRef,
                         const void* value, uint16_t width, KDbReturn* ret) {
    DbLock lock;
    if (database != nullptr && database->IsBusy()) {
        KDB_FAIL("AsyncLoading is progress - db is locked");
        return KDB_ERROR_LOCKED;
    }
    if (width != 1 && width != 2 && width != 4) {
        KDB_FAIL("KDbQrySetSingleRowColumn: unknown buffer size!");
        return KDB_ERROR_UNEXPECTED;
    }
    ColLiteral literals[2] = {};
    literals[0].mTableRef = uint32_t(tableColRef >> 32);
    literals[0].mColRef = uint32_t(tableColRef);
    literals[0].mData.mUintData = 0;
    std::memcpy(&literals[0].mData.mUintData, value, width);
    literals[1].mColRef = 0xFFFFFFFFu;
    // Only number columns take a value from these bytes.
    KDbError error = KDB_ERROR_NONE;
    QuerySearch* search = QuerySearch::Create(database, joins, filter, &error);
    if (search == nullptr) return error;
    const uint8_t column = search->mTables[0]->FindColumn(literals[0].mColRef);
    const bool number = column != NOCOLUMN && !KDB_ColTypeIsPointer(search->mTables[0]->GetColDef(column)->mType) &&
                        !KDB_ColTypeIsBlob(search->mTables[0]->GetColDef(column)->mType);
    search->Release();
    if (!number) return column == NOCOLUMN ? KDB_ERROR_COLNOTFOUND : KDB_ERROR_BADARG;
    return KDbQrySetRow(database, joins, filter, literals, false, ret);
}

static KDbError RowCopyImpl(Database* database, JoinExpr* joins, ExprNode* filter, ColLiteral* literals,
                            Table* destination, KDbReturn* ret, bool withTriggers) {
    DbLock lock;
    KDbReturn local;
    if (ret == nullptr) ret = &local;
    ret->mRowsAffected = 0;
    KDbError error = KDB_ERROR_NONE;
    QuerySearch* search = QuerySearch::Create(database, joins, filter, &error);
    if (search == nullptr) return ret->mError = error;
    error = withTriggers ? search->RowCopyTrig(literals, destination, ret) : search->RowCopy(literals, destination, ret);
    search->Release();
    return error;
}

KDbError KDbQryRowCopy(Database* database, JoinExpr* joins, ExprNode* filter, ColLiteral* literals,
                       Table* destination, KDbReturn* ret) {
    return RowCopyImpl(database, joins, filter, literals, destination, ret, false);
}

KDbError KDbQryRowCopyTrig(Database* database, JoinExpr* joins, ExprNode* filter, ColLiteral* literals,
                           Table* destination, KDbReturn* ret) {
    return RowCopyImpl(database, joins, filter, literals, destination, ret, true);
}

KDbError KDbQryUpdateRows(Database* database, JoinExpr* joins, ExprNode* filter, const uint64_t* tableColList,
                          ExprNode** values, KDbReturn* ret) {
    DbLock lock;
    KDbReturn local;
    if (ret == nullptr) ret = &local;
    ret->mRowsAffected = 0;
    KDbError error = KDB_ERROR_NONE;
    QuerySearch* search = QuerySearch::Create(database, joins, filter, &error);
    if (search == nullptr) return ret->mError = error;
    error = search->UpdateRows(tableColList, values, ret);
    search->Release();
    return error;
}

KDbError KDbQryCallback(Database* database, JoinExpr* joins, ExprNode* filter, unsigned callbackName,
                        ColLiteral* literals, unsigned short userValue, KDbReturn* ret) {
    DbLock lock;
    KDbReturn local;
    if (ret == nullptr) ret = &local;
    ret->mRowsAffected = 0;
    KDbError error = KDB_ERROR_NONE;
    QuerySearch* search = QuerySearch::Create(database, joins, filter, &error);
    if (search == nullptr) return ret->mError = error;
    error = search->_KDbQryCallback(callbackName, literals, userValue, ret);
    search->Release();
    return error;
}

KDbError KDbQryCreateTbl(Database* database, uint32_t newTableRef, Query* query, uint64_t* tableColList,
                         KDbReturn* ret) {
    DbLock lock;
    KDbReturn local;
    if (ret == nullptr) ret = &local;
    if (database != nullptr && database->IsBusy()) {
        KDB_FAIL("AsyncLoading is progress - db is locked");
        return ret->mError = KDB_ERROR_LOCKED;
    }
    if (query == nullptr) return ret->mError = KDB_ERROR_QUERYNOTFOUND;
    if (database == nullptr) return ret->mError = KDB_ERROR_DBNOTFOUND;
    if (database->InternalFindTable(newTableRef) != nullptr) return ret->mError = KDB_ERROR_TABLEEXISTS;
    return query->CreateTable(database, newTableRef, tableColList, ret);
}

}  // namespace Vy::Kodb
