// The one-call query helpers. Matching rows are collected first and changed
// afterwards, so that a change never makes the walk meet a row twice.
#include "kodb/engine/query_helpers.h"

#include <algorithm>
#include <cstring>

#include "kodb/engine/base/kdb_assert.h"
#include "kodb/engine/database.h"
#include "kodb/engine/db_manager.h"
#include "kodb/engine/expr_node.h"
#include "kodb/engine/memory/memory_manager.h"
#include "kodb/engine/query.h"
#include "kodb/engine/query_index.h"
#include "kodb/engine/query_search.h"
#include "kodb/engine/row_cache.h"
#include "kodb/engine/table.h"
#include "kodb/engine/table_index.h"

namespace Vy::Kodb {
namespace {

// The rows of the first table that some matching combination holds, as a
// bit set of mNextRow bits; `first` the first of them the walk met.
KDbError CollectRows(QuerySearch* search, uint8_t** bits, uint32_t* bytes, uint16_t* found, uint16_t* first = nullptr) {
    Table* table = search->mTables[0];
    *bytes = (uint32_t(table->mNextRow) + 8) / 8;
    *bits = static_cast<uint8_t*>(KDB_ALLOC(*bytes));
    if (*bits == nullptr) return KDB_ERROR_NOMEMORY;
    std::memset(*bits, 0, *bytes);
    *found = 0;
    if (first != nullptr) *first = NOROW;
    search->PrepComplex();
    KDbError error = search->SyncStart(0);
    while (error == KDB_ERROR_NONE) {
        const uint16_t row = search->mRows[0];
        if (row != NOROW && search->PassesFilter() && ((*bits)[row / 8] & (1u << (row % 8))) == 0) {
            (*bits)[row / 8] |= uint8_t(1u << (row % 8));
            if (first != nullptr && *found == 0) *first = row;
            ++*found;
        }
        error = search->SyncSkip(search->mTblCount - 1);
    }
    return error == KDB_ERROR_NOROWRESOLVE ? KDB_ERROR_NONE : error;
}

void ReadLiteral(Table* table, uint8_t column, uint16_t row, ColLiteral* literal, uint32_t capacity) {
    const ColDef& def = table->mColDefList[column];
    if (KDB_ColTypeIsBlob(def.mType)) {
        if (literal->mData.mStringData != nullptr)
            table->BlobGetData(&def, table->RowPtr(row), literal->mData.mStringData, capacity);
        return;
    }
    if (KDB_ColTypeIsPointer(def.mType) && literal->mData.mStringData == nullptr) return;
    table->GetColData(&def, table->RowPtr(row), &literal->mData);
    if (def.mType == KDB_COLTYPE_STRING) literal->mData.mStringData[def.mSize / 8] = 0;
}

}  // namespace

KDbError KDbQryGetSingleRow(Database* database, JoinExpr* joins, ExprNode* filter, bool useCache,
                            ColLiteral* literals, const uint32_t* capacities) {
    DbLock lock;
    KDbError error = KDB_ERROR_NONE;
    QuerySearch* search = QuerySearch::Create(database, joins, filter, &error);
    if (search == nullptr) return error;
    Table* first = search->mTables[0];
    const ExprNode* condition = search->mTblCount == 1 ? search->mJoinExprs[0] : nullptr;
    const bool cached = useCache && condition != nullptr && first->mCache != nullptr &&
                        first->mCache->Matches(condition) && first->mCache->mRow < first->mNextRow &&
                        !first->GetRowDeleted(first->mCache->mRow);
    if (cached) {
        search->mRows[0] = first->mCache->mRow;
    } else {
        search->PrepComplex();
        error = search->SyncStart(0);
        while (error == KDB_ERROR_NONE && !search->PassesFilter()) error = search->SyncSkip(search->mTblCount - 1);
        if (error == KDB_ERROR_NONE && useCache && condition != nullptr) {
            first->FreeCache();
            first->mCache = Cache::Create(condition, search->mRows[0]);
        }
    }
    if (error == KDB_ERROR_NONE && literals != nullptr) {
        for (int i = 0; literals[i].mColRef != 0xFFFFFFFFu && error == KDB_ERROR_NONE; ++i) {
            const int position = search->FindTable(literals[i].mTableRef == 0xFFFFFFFFu ? 0 : literals[i].mTableRef);
            if (position < 0) {
                error = KDB_ERROR_TABLENOTFOUND;
                break;
            }
            Table* table = search->mTables[position];
            const uint8_t column = table->FindColumn(literals[i].mColRef);
            if (column == NOCOLUMN) {
                error = KDB_ERROR_COLNOTFOUND;
                break;
            }
            literals[i].mColIdx = column;
            const uint32_t capacity = capacities != nullptr ? capacities[i] : 0xFFFFFFFFu;
            const ColDef& def = table->mColDefList[column];
            const uint32_t needed = def.mType == KDB_COLTYPE_STRING ? def.mSize / 8 + 1
                                    : def.mType == KDB_COLTYPE_BINARY ? def.mSize / 8
                                                                       : 1;
            if (literals[i].mData.mStringData != nullptr && KDB_ColTypeIsPointer(def.mType) && needed > capacity) {
                error = KDB_ERROR_BADARG;
                break;
            }
            if (KDB_ColTypeIsBlob(def.mType) && literals[i].mData.mStringData != nullptr && capacity == 0) {
                error = KDB_ERROR_BADARG;
                break;
            }
            const uint16_t row = search->mRows[position];
            if (row == NOROW) {
                const int32_t type = table->mColDefList[column].mType;
                if ((KDB_ColTypeIsPointer(type) || KDB_ColTypeIsBlob(type))) {
                    if (literals[i].mData.mStringData != nullptr) literals[i].mData.mStringData[0] = 0;
                } else {
                    literals[i].mData.mUintData = 0;
                }
                continue;
            }
            ReadLiteral(table, column, row, &literals[i], capacity);
        }
    }
    search->Release();
    return error;
}

static KDbError SetRows(Database* database, JoinExpr* joins, ExprNode* filter, ColLiteral* literals, bool single,
                       KDbReturn* ret);

KDbError KDbQrySetRow(Database* database, JoinExpr* joins, ExprNode* filter, ColLiteral* literals, bool,
                      KDbReturn* ret) {
    return SetRows(database, joins, filter, literals, false, ret);
}

KDbError KDbQrySetSingleRow(Database* database, JoinExpr* joins, ExprNode* filter, ColLiteral* literals, bool,
                            KDbReturn* ret) {
    return SetRows(database, joins, filter, literals, true, ret);
}

static KDbError SetRows(Database* database, JoinExpr* joins, ExprNode* filter, ColLiteral* literals, bool single,
                       KDbReturn* ret) {
    DbLock lock;
    KDbReturn local;
    if (ret == nullptr) ret = &local;
    ret->mRowsAffected = 0;
    KDbError error = KDB_ERROR_NONE;
    QuerySearch* search = QuerySearch::Create(database, joins, filter, &error);
    if (search == nullptr) return ret->mError = error;
    Table* table = search->mTables[0];
    if (table->IsReadOnlyData()) {
        search->Release();
        return ret->mError = KDB_ERROR_UNSUPPORTED;
    }
    for (int i = 0; literals != nullptr && literals[i].mColRef != 0xFFFFFFFFu; ++i) {
        if (table->FindColumn(literals[i].mColRef) == NOCOLUMN) {
            search->Release();
            return ret->mError = KDB_ERROR_COLNOTFOUND;
        }
        literals[i].mTableRef = table->mTableRef;
    }
    DbManager::ClearAllModFlags();
    uint8_t* bits = nullptr;
    uint32_t bytes = 0;
    uint16_t found = 0;
    uint16_t firstFound = NOROW;
    error = CollectRows(search, &bits, &bytes, &found, &firstFound);
    if (error == KDB_ERROR_NONE) error = search->SetInUse();
    if (error == KDB_ERROR_NONE) {
        // A single-row set writes the row a single-row read finds: the
        // first the walk meets, not the lowest-numbered.
        if (single && firstFound != NOROW) {
            error = table->UpdateRow(firstFound, literals, nullptr, 0);
            if (error == KDB_ERROR_NONE) ++ret->mRowsAffected;
        }
        for (uint32_t row = 0; !single && row < table->mNextRow && error == KDB_ERROR_NONE; ++row) {
            if ((bits[row / 8] & (1u << (row % 8))) == 0) continue;
            error = table->UpdateRow(uint16_t(row), literals, nullptr, 0);
            if (error == KDB_ERROR_NONE) ++ret->mRowsAffected;
        }
        search->ClearInUse();
        // Join results that read the written columns are rebuilt.
        for (Query* q = DbManager::sQueryList; q != nullptr; q = q->mNext) {
            if (q->mQueryType != KDB_QRYTYPE_QINDEX || ret->mRowsAffected == 0) continue;
            QueryIndex* qidx = q->GetQueryIndexObject();
            for (int i = 0; literals != nullptr && literals[i].mColRef != 0xFFFFFFFFu; ++i) {
                if (qidx->CheckUsage(table, table->FindColumn(literals[i].mColRef))) {
                    qidx->Rebuild(&q->mPositionNode);
                    break;
                }
            }
        }
    }
    KDbFree(bits, int(bytes));
    search->Release();
    if (ret->mRowsAffected > 0) Query::CallTriggers();
    if (error == KDB_ERROR_NONE && found == 0) error = KDB_ERROR_NOROWRESOLVE;
    return ret->mError = error;
}

KDbError KDbQryDeleteRows(Database* database, JoinExpr* joins, ExprNode* filter, bool, KDbReturn* ret) {
    DbLock lock;
    KDbReturn local;
    if (ret == nullptr) ret = &local;
    ret->mRowsAffected = 0;
    KDbError error = KDB_ERROR_NONE;
    QuerySearch* search = QuerySearch::Create(database, joins, filter, &error);
    if (search == nullptr) return ret->mError = error;
    Table* table = search->mTables[0];
    if (table->IsReadOnlyData()) {
        search->Release();
        return ret->mError = KDB_ERROR_UNSUPPORTED;
    }
    DbManager::ClearAllModFlags();
    uint8_t* bits = nullptr;
    uint32_t bytes = 0;
    uint16_t found = 0;
    error = CollectRows(search, &bits, &bytes, &found);
    if (error == KDB_ERROR_NONE) error = search->SetInUse();
    if (error == KDB_ERROR_NONE) {
        table->FreeCache();
        const uint16_t used = table->mNextRow;
        for (uint32_t row = 0; row < used; ++row) {
            if ((bits[row / 8] & (1u << (row % 8))) == 0) continue;
            if (table->mRowData == nullptr || row >= table->mNextRow || table->GetRowDeleted(uint16_t(row))) continue;
            table->MoveQueryCursorsOffRow(uint16_t(row));
            table->QryIdxRowDelete(uint16_t(row));
            for (TableIndex* index = table->mIndexes; index != nullptr; index = index->mNext)
                index->RowDelete(uint16_t(row));
            table->DeleteRow(uint16_t(row));
            ++ret->mRowsAffected;
        }
        // With every used slot deleted the table starts empty again.
        if (table->mRowData != nullptr && table->mNextRow > 0 && table->mNextRow == table->mDeletedCount) {
            std::memset(table->mRowData, 0, size_t(table->mNextRow) * table->mRowSize);
            table->mNextRow = 0;
            table->mDeletedCount = 0;
            table->mDeleteChain = MAXTABLEROWS;
        }
        search->ClearInUse();
    }
    KDbFree(bits, int(bytes));
    search->Release();
    if (ret->mRowsAffected > 0) Query::CallTriggers();
    return ret->mError = error;
}

KDbError KDbQryColStats(Database* database, JoinExpr* joins, ExprNode* filter, uint64_t tableColRef, ColStats* stats,
                        KDbReturn* ret) {
    DbLock lock;
    KDbReturn local;
    if (ret == nullptr) ret = &local;
    ret->mRowsAffected = 0;
    KDB_ASSERT(stats != nullptr, "KDbQryColStats: pColStats must be specified");
    if (stats == nullptr) return ret->mError = KDB_ERROR_BADARG;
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
    search->PrepComplex();
    error = search->SyncStart(0);
    while (error == KDB_ERROR_NONE) {
        if (search->PassesFilter()) {
            ColData value;
            value.mUintData = 0;
            const uint16_t row = search->mRows[position];
            if (number && row != NOROW) table->GetColData(def, table->RowPtr(row), &value);
            if (number) {
                const bool first = stats->mCount == 0;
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
            }
            ++stats->mCount;
            ++ret->mRowsAffected;
        }
        error = search->SyncSkip(search->mTblCount - 1);
    }
    search->Release();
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

namespace {

// Reads the search's current combination into the literals.
void FillToLiterals(QuerySearch* search, ColLiteral* literals) {
    for (int i = 0; literals[i].mColRef != 0xFFFFFFFFu; ++i) {
        const int position = search->FindTable(literals[i].mTableRef == 0xFFFFFFFFu ? 0 : literals[i].mTableRef);
        if (position < 0) continue;
        Table* table = search->mTables[position];
        const uint8_t column = table->FindColumn(literals[i].mColRef);
        if (column == NOCOLUMN) continue;
        const uint16_t row = search->mRows[position];
        const ColDef* def = table->GetColDef(column);
        if (row == NOROW) {
            if (KDB_ColTypeIsPointer(def->mType) || KDB_ColTypeIsBlob(def->mType)) {
                if (literals[i].mData.mStringData != nullptr) literals[i].mData.mStringData[0] = 0;
            } else {
                literals[i].mData.mUintData = 0;
            }
            continue;
        }
        ReadLiteral(table, column, row, &literals[i], 0xFFFFFFFFu);
    }
}

// Resolves every literal against the joined tables before anything runs.
KDbError ResolveLiterals(QuerySearch* search, const ColLiteral* literals) {
    for (int i = 0; literals[i].mColRef != 0xFFFFFFFFu; ++i) {
        const int position = search->FindTable(literals[i].mTableRef == 0xFFFFFFFFu ? 0 : literals[i].mTableRef);
        if (position < 0) {
            KDB_FAIL("PrepColLits: Table reference not found");
            return KDB_ERROR_TABLENOTFOUND;
        }
        if (search->mTables[position]->FindColumn(literals[i].mColRef) == NOCOLUMN) {
            KDB_FAIL("PrepColLits: Column reference not found");
            return KDB_ERROR_COLNOTFOUND;
        }
    }
    return KDB_ERROR_NONE;
}

// Writes the literals into the current combination, table by table.
void FillFromLiterals(QuerySearch* search, ColLiteral* literals) {
    for (uint32_t t = 0; t < search->mTblCount; ++t) {
        if (search->mRows[t] == NOROW) continue;
        bool touches = false;
        for (int i = 0; literals[i].mColRef != 0xFFFFFFFFu; ++i)
            touches |= search->FindTable(literals[i].mTableRef == 0xFFFFFFFFu ? 0 : literals[i].mTableRef) == int(t);
        if (touches) search->mTables[t]->UpdateRow(search->mRows[t], literals, search, int(t));
    }
}

// Rebuilds the join results that read a written column.
void RebuildQueryIndexes(QuerySearch* search, const ColLiteral* literals) {
    for (Query* q = DbManager::sQueryList; q != nullptr; q = q->mNext) {
        if (q->mQueryType != KDB_QRYTYPE_QINDEX) continue;
        QueryIndex* qidx = q->GetQueryIndexObject();
        for (int i = 0; literals[i].mColRef != 0xFFFFFFFFu; ++i) {
            const int position = search->FindTable(literals[i].mTableRef == 0xFFFFFFFFu ? 0 : literals[i].mTableRef);
            if (position < 0) continue;
            Table* table = search->mTables[position];
            if (qidx->CheckUsage(table, table->FindColumn(literals[i].mColRef))) {
                qidx->Rebuild(&q->mPositionNode);
                break;
            }
        }
    }
}

KDbError RowCopyImpl(Database* database, JoinExpr* joins, ExprNode* filter, ColLiteral* literals,
                     Table* destination, KDbReturn* ret, bool withTriggers) {
    DbLock lock;
    KDbReturn local;
    if (ret == nullptr) ret = &local;
    ret->mRowsAffected = 0;
    if (destination == nullptr || literals == nullptr) return ret->mError = KDB_ERROR_BADARG;
    if (destination->mFlags & KDB_TBLFLAG_INUSE) {
        KDB_FAIL("KDbTblRowCopy: Dest table is in use");
        return ret->mError = KDB_ERROR_INUSE;
    }
    if (destination->IsReadOnlyData()) {
        KDB_FAIL("KDbTblRowCopy: Unable to copy TO a table with BLOB(s)");
        return ret->mError = KDB_ERROR_UNSUPPORTED;
    }
    DbManager::ClearAllModFlags();
    KDbError error = KDB_ERROR_NONE;
    QuerySearch* search = QuerySearch::Create(database, joins, filter, &error);
    if (search == nullptr) return ret->mError = error;
    error = ResolveLiterals(search, literals);
    // Values are read into a buffer of their own, then written in the
    // destination's columns of the same reference and of a fitting type.
    uint8_t map[256];
    uint32_t bufferBytes = 0;
    // A value's slice holds the source cell and its terminator, and the whole
    // destination cell: a binary cell is written at its full width, and the
    // bytes past a narrower value stay zero.
    auto sliceBytes = [&](Table* source, const ColDef* def, uint8_t target) {
        uint32_t bytes = KDB_ColTypeIsPointer(def->mType) ? def->mSize / 8 + 1 : 0;
        if (KDB_ColTypeIsBlob(def->mType))
            for (uint16_t r = 0; r < source->mNextRow; ++r) bytes = std::max(bytes, source->BlobLength(def, source->RowPtr(r)) + 1);
        if (target != NOCOLUMN) bytes = std::max(bytes, destination->GetColDef(target)->mSize / 8);
        return (bytes + 7u) & ~7u;
    };
    int count = 0;
    for (; literals[count].mColRef != 0xFFFFFFFFu && count < 255; ++count) {
        map[count] = destination->FindColumn(literals[count].mColRef);
        const int position = search->FindTable(literals[count].mTableRef == 0xFFFFFFFFu ? 0 : literals[count].mTableRef);
        if (position < 0 || error != KDB_ERROR_NONE) continue;
        Table* source = search->mTables[position];
        const ColDef* def = source->GetColDef(source->FindColumn(literals[count].mColRef));
        if (map[count] != NOCOLUMN) {
            const int32_t to = destination->GetColDef(map[count])->mType;
            const bool textSource = KDB_ColTypeIsPointer(def->mType) || KDB_ColTypeIsBlob(def->mType);
            if (KDB_ColTypeIsPointer(to) != textSource || (to == KDB_COLTYPE_BINARY && def->mType != KDB_COLTYPE_BINARY))
                map[count] = NOCOLUMN;  // a value of another kind is not written
        }
        if (KDB_ColTypeIsPointer(def->mType) || KDB_ColTypeIsBlob(def->mType)) bufferBytes += sliceBytes(source, def, map[count]);
    }
    uint8_t* buffer = nullptr;
    if (error == KDB_ERROR_NONE && bufferBytes > 0) {
        buffer = static_cast<uint8_t*>(KDB_ALLOC(bufferBytes));
        if (buffer == nullptr) error = KDB_ERROR_NOMEMORY;
        if (buffer != nullptr) std::memset(buffer, 0, bufferBytes);
    }
    ColLiteral* values = nullptr;
    if (error == KDB_ERROR_NONE) {
        values = static_cast<ColLiteral*>(KDB_ALLOC(sizeof(ColLiteral) * size_t(count + 1)));
        if (values == nullptr) error = KDB_ERROR_NOMEMORY;
    }
    if (error == KDB_ERROR_NONE) {
        uint8_t* slice = buffer;
        for (int i = 0; i < count; ++i) {
            values[i] = literals[i];
            values[i].mData.mStringData = nullptr;
            const int position = search->FindTable(literals[i].mTableRef == 0xFFFFFFFFu ? 0 : literals[i].mTableRef);
            Table* source = search->mTables[position];
            const ColDef* def = source->GetColDef(source->FindColumn(literals[i].mColRef));
            if (KDB_ColTypeIsPointer(def->mType) || KDB_ColTypeIsBlob(def->mType)) {
                values[i].mData.mStringData = reinterpret_cast<char*>(slice);
                slice += sliceBytes(source, def, map[i]);
            }
        }
        values[count].mColRef = 0xFFFFFFFFu;
        destination->mFlags |= KDB_TBLFLAG_INUSE;
        destination->FreeCache();
        search->PrepComplex();
        KDbError walk = search->SyncStart(0);
        while (walk == KDB_ERROR_NONE && error == KDB_ERROR_NONE) {
            if (search->PassesFilter()) {
                FillToLiterals(search, values);
                uint16_t row = 0;
                const bool fromChain = destination->mDeletedCount > 0;
                error = destination->TakeFreeRow(&row, "RowCopy: Delete chain corrupted");
                if (error != KDB_ERROR_NONE) break;
                uint8_t* data = destination->RowPtr(row);
                std::memset(data, 0, destination->mRowSize);
                for (int i = 0; i < count; ++i)
                    if (map[i] != NOCOLUMN) destination->SetColData(destination->GetColDef(map[i]), data, &values[i].mData);
                if (destination->AddRowToIndexes(row) != KDB_ERROR_NONE) {
                    destination->GiveBackRow(row, fromChain);
                } else {
                    destination->mFlags |= KDB_TBLFLAG_MODIFIED;
                    ++ret->mRowsAffected;
                    if (withTriggers) destination->CallInsertTriggers(row);
                }
            }
            walk = search->SyncSkip(search->mTblCount - 1);
        }
        destination->mFlags &= ~uint32_t(KDB_TBLFLAG_INUSE);
        if (error == KDB_ERROR_NONE && walk != KDB_ERROR_NOROWRESOLVE) error = walk;
    }
    KDbFree(values, int(sizeof(ColLiteral) * size_t(count + 1)));
    KDbFree(buffer, int(bufferBytes));
    search->Release();
    if (ret->mRowsAffected > 0) {
        Query::CallTriggers();
    } else if (error == KDB_ERROR_NONE) {
        error = KDB_ERROR_NOROWRESOLVE;
    }
    return ret->mError = error;
}

}  // namespace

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
    KDB_ASSERT(tableColList != nullptr && values != nullptr, "KDbQryUpdateRows: pUpdateList must be specified");
    if (tableColList == nullptr || values == nullptr) return ret->mError = KDB_ERROR_BADARG;
    constexpr int kMaxUpdateColumns = 32;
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
    KDbError error = KDB_ERROR_NONE;
    QuerySearch* search = QuerySearch::Create(database, joins, filter, &error);
    if (search == nullptr) return ret->mError = error;
    error = ResolveLiterals(search, literals);
    ExprNode* prepared[kMaxUpdateColumns] = {};
    for (int k = 0; k < count && error == KDB_ERROR_NONE; ++k) {
        error = ExprNode::SafePrepare(values[k], &prepared[k], search->mTables, search->mTblCount, false);
        // Only number columns take a computed 32-bit value.
        const int position = search->FindTable(literals[k].mTableRef);
        if (error == KDB_ERROR_NONE && position >= 0) {
            Table* table = search->mTables[position];
            const int32_t type = table->GetColDef(table->FindColumn(literals[k].mColRef))->mType;
            if (KDB_ColTypeIsPointer(type) || KDB_ColTypeIsBlob(type)) error = KDB_ERROR_BADARG;
        }
    }
    if (error == KDB_ERROR_NONE) {
        DbManager::ClearAllModFlags();
        error = search->SetInUse();
    }
    if (error == KDB_ERROR_NONE) {
        search->PrepComplex();
        search->AvoidWrittenIndexes(literals);
        KDbError walk = search->SyncStart(0);
        while (walk == KDB_ERROR_NONE) {
            if (search->PassesFilter()) {
                ++ret->mRowsAffected;
                uint32_t results[kMaxUpdateColumns];
                for (int k = 0; k < count; ++k) {
                    ExprValue result;
                    result.mType = KDB_COLTYPE_UINT;
                    result.d.mRaw = 0;
                    ExprNode::SafeTest(prepared[k], &result, search->mTables, search->mRows);
                    results[k] = result.d.mData.mUintData;
                }
                for (int k = 0; k < count; ++k) literals[k].mData.mUintData = results[k];
                FillFromLiterals(search, literals);
            }
            walk = search->SyncSkip(search->mTblCount - 1);
        }
        RebuildQueryIndexes(search, literals);
        search->ClearInUse();
        if (walk != KDB_ERROR_NOROWRESOLVE || ret->mRowsAffected == 0) error = walk;
    }
    for (ExprNode* node : prepared)
        if (node != nullptr) node->FreeTree();
    search->Release();
    Query::CallTriggers();
    return ret->mError = error;
}

KDbError KDbQryCallback(Database* database, JoinExpr* joins, ExprNode* filter, unsigned callbackName,
                        ColLiteral* literals, unsigned short userValue, KDbReturn* ret) {
    DbLock lock;
    KDbReturn local;
    if (ret == nullptr) ret = &local;
    ret->mRowsAffected = 0;
    const QueryCallback callback = DbManager::FindQueryCallback(callbackName);
    if (callback == nullptr) {
        KDB_FAIL("_KDbQryCallback: Unable to locate callback name!");
        return ret->mError = KDB_ERROR_CALLBACKNOTFOUND;
    }
    DbManager::ClearAllModFlags();
    KDbError error = KDB_ERROR_NONE;
    QuerySearch* search = QuerySearch::Create(database, joins, filter, &error);
    if (search == nullptr) return ret->mError = error;
    bool writeBack = false;
    callback(nullptr, userValue, &writeBack);
    if (literals != nullptr) error = ResolveLiterals(search, literals);
    if (error == KDB_ERROR_NONE) error = search->SetInUse();
    if (error == KDB_ERROR_NONE) {
        search->PrepComplex();
        search->AvoidWrittenIndexes(literals);
        KDbError walk = search->SyncStart(0);
        while (walk == KDB_ERROR_NONE) {
            if (search->PassesFilter()) {
                ++ret->mRowsAffected;
                if (literals != nullptr) FillToLiterals(search, literals);
                writeBack = false;
                callback(literals, userValue, &writeBack);
                if (writeBack && literals != nullptr) FillFromLiterals(search, literals);
            }
            walk = search->SyncSkip(search->mTblCount - 1);
        }
        if (literals != nullptr) RebuildQueryIndexes(search, literals);
        Query::CallTriggers();
        search->ClearInUse();
        if (walk != KDB_ERROR_NOROWRESOLVE || ret->mRowsAffected == 0) error = walk;
    }
    search->Release();
    callback(nullptr, userValue, nullptr);
    return ret->mError = error;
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
