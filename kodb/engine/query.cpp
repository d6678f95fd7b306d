// Queries: building the cursor for a select, seeking, reading and writing
// the current row, copying the result into a new table, and query triggers.
#include "kodb/engine/query.h"

#include <cstring>

#include "kodb/engine/base/bit_data.h"
#include "kodb/engine/base/kdb_assert.h"
#include "kodb/engine/database.h"
#include "kodb/engine/db_manager.h"
#include "kodb/engine/expr_node.h"
#include "kodb/engine/memory/memory_manager.h"
#include "kodb/engine/query_index.h"
#include "kodb/engine/query_search.h"
#include "kodb/engine/table.h"
#include "kodb/engine/table_index.h"

namespace Vy::Kodb {
namespace {

constexpr const char* kBusy = "AsyncLoading is progress - db is locked";
constexpr const char* kNeedLock = "You must obtain the lock first.  Use DbManager::MutexLock().";

// String and blob columns are written into the buffer that the caller has put in mStringData.
// Other types are stored in the literal itself.
void ReadLiteral(Table* table, uint8_t column, uint16_t row, ColLiteral* literal) {
    const ColDef& def = table->mColDefList[column];
    if (KDB_ColTypeIsBlob(def.mType)) {
        table->BlobGetData(&def, table->RowPtr(row), literal->mData.mStringData, 0xFFFFFFFFu);
        return;
    }
    table->GetColData(&def, table->RowPtr(row), &literal->mData);
    // mSize counts bits, so a string column of 80 bits is terminated at index 10 and the caller's
    // buffer needs 11 bytes.
    if (def.mType == KDB_COLTYPE_STRING && literal->mData.mStringData != nullptr)
        literal->mData.mStringData[def.mSize / 8] = 0;
}

}  // namespace

// mObject is an untyped pointer whose real class follows from mQueryType. These three accessors
// are the place where the two are matched, so a new query type needs its case here and in the
// switches below.
Table* Query::GetTableObject() const {
    KDB_ASSERT(mQueryType == KDB_QRYTYPE_TABLE, "GetTableObject: wrong query type");
    return static_cast<Table*>(mObject);
}
TableIndex* Query::GetTableIndexObject() const {
    KDB_ASSERT(mQueryType == KDB_QRYTYPE_INDEX || mQueryType == KDB_QRYTYPE_TINDEX,
               "GetTableIndexObject: wrong query type");
    return static_cast<TableIndex*>(mObject);
}
QueryIndex* Query::GetQueryIndexObject() const {
    KDB_ASSERT(mQueryType == KDB_QRYTYPE_QINDEX, "GetQueryIndexObject: wrong query type");
    return static_cast<QueryIndex*>(mObject);
}

// A join uses the table if it stands at any position; a negative position means it is not part of
// the query.
bool Query::UsesTable(const Table* table) const {
    switch (mQueryType) {
        case KDB_QRYTYPE_TABLE: return GetTableObject() == table;
        case KDB_QRYTYPE_INDEX:
        case KDB_QRYTYPE_TINDEX: return GetTableIndexObject()->mTable == table;
        case KDB_QRYTYPE_QINDEX: return GetQueryIndexObject()->TablePosition(table) >= 0;
    }
    return false;
}

// Checks the arguments, reserves a query reference and lets Create build the cursor. A non-null
// result must be released with Destroy, even when ret reports KDB_ERROR_NOROWRESOLVE for an empty
// result. Passing a null ret is allowed.
Query* Query::Select(Database* database, JoinExpr* joins, ExprNode* filter, ColSort* sort, bool caching,
                     KDbReturn* ret, const char* file, int line) {
    DbLock lock;
    KDbReturn local;
    if (ret == nullptr) ret = &local;
    if (database != nullptr && database->IsBusy()) {
        KDB_FAIL("%s", kBusy);
        ret->mError = KDB_ERROR_LOCKED;
        return nullptr;
    }
    // The join list ends at an entry whose table is INVALIDTABLEREF, so finding it first means an
    // empty list.
    if (joins == nullptr || joins[0].mTableRef == INVALIDTABLEREF) {
        KDB_FAIL(joins == nullptr ? "KDbQrySelect: pJoinList must be specified" : "KDbQrySelect: pJoinList contains no tables!");
        ret->mError = KDB_ERROR_BADARG;
        return nullptr;
    }
    const unsigned queryRef = DbManager::GetUnusedQueryRef();
    // Zero stands for no reference being available, not for a usable one.
    if (queryRef == 0) {
        ret->mError = KDB_ERROR_QUERYNOTFOUND;
        return nullptr;
    }
    KDbError error = KDB_ERROR_NONE;
    Query* query = Create(database, joins, filter, sort, queryRef, caching, ret, &error);
    if (query != nullptr) {
        if (file == nullptr) file = "";
        std::strncpy(query->mFile, file, sizeof query->mFile - 1);
        // strncpy adds no terminator when the path fills the buffer, so the last byte is set by
        // hand.
        query->mFile[sizeof query->mFile - 1] = 0;
        query->mLine = line;
    }
    return query;
}

// Chooses how the query walks its rows. One table is walked directly or through an index, while a
// join gets a query index holding one entry per result tuple. Every failure gives the pool node
// back and sets both ret->mError and errorOut. The unnamed bool is not used.
Query* Query::Create(Database* database, JoinExpr* joins, ExprNode* filter, ColSort* sort, unsigned queryRef,
                     bool, KDbReturn* ret, KDbError* errorOut) {
    KDbReturn local;
    if (ret == nullptr) ret = &local;
    ret->mRowsAffected = 0;
    void* memory = nullptr;
    KDbError error = DbManager::sQueryPool.Alloc(&memory);
    if (error != KDB_ERROR_NONE) {
        ret->mError = *errorOut = KDB_ERROR_NOMEMORY;
        return nullptr;
    }
    // Pool nodes are raw memory and may carry the 0x55 fill of an earlier release, so all fields
    // are zeroed here in place of a constructor.
    std::memset(memory, 0, sizeof(Query));
    auto* query = static_cast<Query*>(memory);
    QuerySearch* search = QuerySearch::Create(database, joins, filter, &error);
    if (search == nullptr) {
        DbManager::sQueryPool.Free(query);
        ret->mError = *errorOut = error;
        return nullptr;
    }
    query->mTrigger = nullptr;
    uint32_t rows = 0;
    if (search->mTblCount == 1) {
        error = search->PrepSimple(sort, true);
        if (error != KDB_ERROR_NONE) {
            KDB_FAIL("_KDbQryCreate: Unable to prep simple query");
            search->Release();
            DbManager::sQueryPool.Free(query);
            ret->mError = *errorOut = error;
            return nullptr;
        }
        Table* table = search->mTables[0];
        query->mDatabase = table->mDatabase;
        TableIndex* index = search->mWalkIndexes[0];
        // No index to walk means the rows are visited in row-number order, with a row number as
        // the cursor; otherwise the cursor is a tree node.
        if (index == nullptr) {
            query->mQueryType = KDB_QRYTYPE_TABLE;
            query->mObject = table;
            query->mPositionRow = 0;
            // Deleted rows keep their numbers, so 12 used rows with 3 deleted give 9.
            rows = uint32_t(table->mNextRow - table->mDeletedCount);
        } else {
            query->mQueryType = index->mIsTemp ? KDB_QRYTYPE_TINDEX : KDB_QRYTYPE_INDEX;
            query->mObject = index;
            // Destroy takes this count back, and a temporary index is destroyed when it reaches
            // zero.
            ++index->mQryCount;
            query->mPositionNode = index->mTree.GetFirst();
            rows = uint32_t(index->mNodeCount);
            // A permanent index that is only close to the filter is walked
            // whole; rows that fail the filter are then not in the result.
            if (!index->mIsTemp && search->mJoinExprs[0] != nullptr && index->mExprNode == nullptr) {
                // PrepSimple keeps an imperfect permanent index only when no
                // temporary index may be built, which Create always allows.
            }
        }
        // A single-table query needs the search only to pick its walk. A join keeps it, since
        // later reads go through qidx->mSearch.
        search->Release();
    } else {
        search->PrepComplex();
        query->mDatabase = search->mTables[0]->mDatabase;
        query->mQueryType = KDB_QRYTYPE_QINDEX;
        QueryIndex* qidx = search->CreateQIdx(sort, &error);
        if (qidx == nullptr) {
            // The search is released here because there is no query index to hold it. Once
            // CreateQIdx has succeeded, the failure path below destroys the query index instead.
            search->Release();
            DbManager::sQueryPool.Free(query);
            ret->mError = *errorOut = error;
            return nullptr;
        }
        query->mObject = qidx;
        uint16_t counted = 0;
        error = qidx->Fill(&counted);
        if (error != KDB_ERROR_NONE) {
            qidx->Destroy();
            DbManager::sQueryPool.Free(query);
            ret->mError = *errorOut = error;
            return nullptr;
        }
        rows = counted;
        query->mPositionNode = qidx->mTree.GetFirst();
    }
    // The query joins the global list only after everything has succeeded, so CallTriggers cannot
    // meet a half-built one.
    query->mQueryRef = queryRef;
    query->mNext = DbManager::sQueryList;
    DbManager::sQueryList = query;
    // An empty result is reported as an error code, yet the query exists and is returned.
    error = rows == 0 ? KDB_ERROR_NOROWRESOLVE : KDB_ERROR_NONE;
    // The result field has 16 bits, so 70000 rows are reported as 65535.
    ret->mRowsAffected = uint16_t(rows > 0xFFFF ? 0xFFFF : rows);
    ret->mError = *errorOut = error;
    return query;
}

// Unlinks the query before releasing what it walks, so the list never leads to a released node. A
// query that is not in the list is left alone and reported as KDB_ERROR_QUERYNOTFOUND.
KDbError Query::Destroy() {
    DbLock lock;
    if (DbManager::sQueryList == this) {
        DbManager::sQueryList = mNext;
    } else {
        Query* previous = DbManager::sQueryList;
        while (previous != nullptr && previous->mNext != this) previous = previous->mNext;
        KDB_ASSERT(previous != nullptr, "Query::Destroy: query not in the query list");
        if (previous == nullptr) return KDB_ERROR_QUERYNOTFOUND;
        previous->mNext = mNext;
    }
    switch (mQueryType) {
        case KDB_QRYTYPE_TINDEX: {
            TableIndex* index = GetTableIndexObject();
            if (--index->mQryCount == 0) {
                // A temporary index leaves its table's list with its last query.
                index->Destroy();
            }
            break;
        }
        // A permanent index outlives its queries, so just the count goes down.
        case KDB_QRYTYPE_INDEX:
            --GetTableIndexObject()->mQryCount;
            break;
        case KDB_QRYTYPE_QINDEX:
            GetQueryIndexObject()->Destroy();
            break;
        case KDB_QRYTYPE_TABLE:
            break;
    }
    // The pool overwrites the node, so no member may be touched after this call.
    DbManager::sQueryPool.Free(this);
    return KDB_ERROR_NONE;
}

// Reads the current counters of the table or index rather than the number found at creation, so
// the answer can differ from the mRowsAffected that Select gave.
KDbError Query::GetNumberOfRows(uint16_t* out) const {
    KDB_ASSERT(out != nullptr, "GetCount: rowCount is NULL");
    if (out == nullptr) return KDB_ERROR_BADARG;
    switch (mQueryType) {
        case KDB_QRYTYPE_TABLE: {
            const Table* table = GetTableObject();
            *out = uint16_t(table->mNextRow - table->mDeletedCount);
            break;
        }
        case KDB_QRYTYPE_INDEX:
        case KDB_QRYTYPE_TINDEX:
            *out = uint16_t(GetTableIndexObject()->mNodeCount);
            break;
        case KDB_QRYTYPE_QINDEX:
            *out = uint16_t(GetQueryIndexObject()->mNodeCount);
            break;
    }
    return KDB_ERROR_NONE;
}

KDbError Query::Seek(SeekType type, int count) {
    DbLock lock;
    SeekData data;
    return InternalSeek(type, count, &data);
}

// For callers that already hold the engine lock, which InternalSeek asserts; Seek takes it itself.
KDbError Query::UnsafeSeek(SeekType type, int count) {
    SeekData data;
    return InternalSeek(type, count, &data);
}

// Moves the cursor to a start point and then count steps forward or back. A table query steps
// through row numbers and fills in mTable and mRow; the index kinds step through tree nodes, and a
// join also fills in mQueryIndex. Retrieval and updates both pass through here, so the busy check
// covers them too.
KDbError Query::InternalSeek(SeekType type, int count, SeekData* data) {
    KDB_ASSERT(EngineLock::HeldByCaller(), "%s", kNeedLock);
    if (mDatabase != nullptr && mDatabase->IsBusy()) {
        KDB_FAIL("%s", kBusy);
        return KDB_ERROR_LOCKED;
    }
    data->mQueryIndex = nullptr;
    data->mTable = nullptr;
    data->mRow = NOROW;
    if (mQueryType == KDB_QRYTYPE_TABLE) {
        Table* table = GetTableObject();
        // With no live rows there is nothing to stand on, and the cursor stays where it was.
        if (int(table->mNextRow) - int(table->mDeletedCount) <= 0) return KDB_ERROR_SEEKEOF;
        uint16_t row;
        switch (type) {
            case KDB_SEEK_CURRENT:
                row = mPositionRow;
                break;
            case KDB_SEEK_FIRST:
                row = 0;
                // Row 0 may be deleted, in which case the first live row is the one after it that
                // GetNextRow finds.
                if (table->GetRowDeleted(0)) table->GetNextRow(&row);
                break;
            case KDB_SEEK_LAST:
                row = uint16_t(table->mNextRow - 1);
                if (table->GetRowDeleted(row)) table->GetPrevRow(&row);
                break;
            default:
                KDB_FAIL("KDbQryRetrieve: Unsupported Seek type");
                return KDB_ERROR_BADARG;
        }
        KDB_ASSERT(row == NOROW || row < table->mNextRow, "KDbQryRetrieve: idxRow is  out of range!");
        KDbError error = KDB_ERROR_NONE;
        if (count > 0) {
            // Stops at the first step that fails, so error tells how the walk ended.
            for (int i = 0; i < count && error == KDB_ERROR_NONE; ++i) error = table->GetNextRow(&row);
        } else if (count < 0) {
            for (int i = 0; i < -count && error == KDB_ERROR_NONE; ++i) error = table->GetPrevRow(&row);
        }
        // The row reached is stored even if a step failed, so a later KDB_SEEK_CURRENT begins from
        // it.
        mPositionRow = row;
        data->mRow = row;
        data->mTable = table;
        // With a count of 0 no step has looked at the row, and it may have been deleted since the
        // last seek. This check turns that into KDB_ERROR_SEEKEOF.
        if (error == KDB_ERROR_NONE && (row == NOROW || row >= table->mNextRow || table->GetRowDeleted(row)))
            error = KDB_ERROR_SEEKEOF;
        return error;
    }
    RBTree* tree;
    int32_t nodeCount;
    if (mQueryType == KDB_QRYTYPE_QINDEX) {
        QueryIndex* qidx = GetQueryIndexObject();
        data->mQueryIndex = qidx;
        tree = &qidx->mTree;
        nodeCount = int32_t(qidx->mNodeCount);
    } else {
        TableIndex* index = GetTableIndexObject();
        tree = &index->mTree;
        nodeCount = index->mNodeCount;
    }
    if (nodeCount == 0) return KDB_ERROR_SEEKEOF;
    // A null node means an earlier seek ran off the end or the tree was empty at creation; the
    // cursor then starts over at the first node.
    if (mPositionNode == nullptr) mPositionNode = tree->GetFirst();
    RbNode* start;
    switch (type) {
        case KDB_SEEK_CURRENT:
            start = mPositionNode;
            break;
        case KDB_SEEK_FIRST:
            if (count < 0) return KDB_ERROR_SEEKBOF;
            // Targets in the far half are reached from the last node to save steps. With 10 nodes
            // and a count of 7, count becomes 7 - 9 = -2, two steps back from the last. A count of
            // 9 becomes 0, the last node itself, and 12 becomes 3, which lies past the end.
            if (count > (nodeCount >> 1)) {
                count -= nodeCount - 1;
                if (count > 0) return KDB_ERROR_SEEKEOF;
                start = tree->GetLast();
            } else {
                start = tree->GetFirst();
            }
            break;
        case KDB_SEEK_LAST:
            if (count > 0) return KDB_ERROR_SEEKEOF;
            start = tree->GetLast();
            break;
        default:
            KDB_FAIL("KDbQryRetrieve: Unsupported Seek type");
            return KDB_ERROR_BADARG;
    }
    if (count < 0) {
        RbNode* reached = RBTree::Prev(start, -count);
        // Running off the front leaves the cursor on the first node.
        if (reached == nullptr) {
            mPositionNode = tree->GetFirst();
            return KDB_ERROR_SEEKBOF;
        }
        mPositionNode = reached;
    } else if (count > 0) {
        RbNode* reached = RBTree::Next(start, count);
        // Running off the end leaves no current node, so CurrentRow fails until another seek sets
        // one.
        if (reached == nullptr) {
            mPositionNode = nullptr;
            return KDB_ERROR_SEEKEOF;
        }
        mPositionNode = reached;
    } else {
        mPositionNode = start;
    }
    return KDB_ERROR_NONE;
}

// Gives the one row under the cursor for table and table-index queries. A join has a tuple of rows
// instead, so it returns false there and callers read the tuple themselves.
bool Query::CurrentRow(Table** table, uint16_t* row) const {
    if (mQueryType == KDB_QRYTYPE_TABLE) {
        *table = GetTableObject();
        *row = mPositionRow;
        return *row != NOROW;
    }
    if (mQueryType == KDB_QRYTYPE_QINDEX || mPositionNode == nullptr) return false;
    *table = GetTableIndexObject()->mTable;
    *row = TableIndex::RowOf(mPositionNode);
    return true;
}

KDbError Query::Retrieve(SeekType type, int count, ColLiteral* literals) {
    DbLock lock;
    return UnsafeRetrieve(type, count, literals);
}

// Seeks, then fills the literals up to the one whose mColRef is 0xFFFFFFFF. Null literals make it
// a plain seek. If a column is not found, literals before it have already been filled.
KDbError Query::UnsafeRetrieve(SeekType type, int count, ColLiteral* literals) {
    SeekData data;
    const KDbError error = InternalSeek(type, count, &data);
    if (error != KDB_ERROR_NONE || literals == nullptr) return error;
    if (mQueryType != KDB_QRYTYPE_QINDEX) {
        Table* table;
        uint16_t row;
        if (!CurrentRow(&table, &row)) return KDB_ERROR_SEEKEOF;
        // The query has one table, so mTableRef of the literals is not looked at here.
        for (int i = 0; literals[i].mColRef != 0xFFFFFFFFu; ++i) {
            const uint8_t column = table->FindColumn(literals[i].mColRef);
            if (column == NOCOLUMN) {
                KDB_FAIL("Column does not exist in table or incorrect table specified.");
                return KDB_ERROR_COLNOTFOUND;
            }
            literals[i].mColIdx = column;
            ReadLiteral(table, column, row, &literals[i]);
        }
        return KDB_ERROR_NONE;
    }
    QueryIndex* qidx = data.mQueryIndex;
    QuerySearch* search = qidx->mSearch;
    // The tuple holds one row number per joined table, in the order of search->mTables, so a
    // table's position there also indexes the tuple.
    const uint16_t* tuple = QueryIndex::TupleOf(mPositionNode);
    for (int i = 0; literals[i].mColRef != 0xFFFFFFFFu; ++i) {
        const int position = search->FindTable(literals[i].mTableRef);
        if (position < 0) {
            KDB_FAIL("Table does not exist.");
            return KDB_ERROR_TABLENOTFOUND;
        }
        Table* table = search->mTables[position];
        const uint8_t column = table->FindColumn(literals[i].mColRef);
        if (column == NOCOLUMN) {
            KDB_FAIL("Column does not exist in table or incorrect table specified.");
            return KDB_ERROR_COLNOTFOUND;
        }
        literals[i].mColIdx = column;
        const uint16_t row = tuple[position];
        // This table has no row in the tuple. Text and blob buffers receive an empty string and
        // other types a zero, so the caller does not read leftovers from the previous row.
        if (row == NOROW) {
            const int32_t type = table->mColDefList[column].mType;
            if (KDB_ColTypeIsPointer(type) || KDB_ColTypeIsBlob(type)) {
                if (literals[i].mData.mStringData != nullptr) literals[i].mData.mStringData[0] = 0;
            } else {
                literals[i].mData.mUintData = 0;
            }
            continue;
        }
        ReadLiteral(table, column, row, &literals[i]);
    }
    return KDB_ERROR_NONE;
}

KDbError Query::Update(SeekType type, int count, ColLiteral* literals) {
    DbLock lock;
    return UnsafeUpdate(type, count, literals);
}

KDbError Query::UpdateWithoutTrigger(SeekType type, int count, ColLiteral* literals) {
    DbLock lock;
    return UnsafeUpdateWithoutTrigger(type, count, literals);
}

// Triggers run after a successful write, not after a plain seek with null literals. CallTriggers
// looks at all queries in the list, since the changed rows may belong to others too.
KDbError Query::UnsafeUpdate(SeekType type, int count, ColLiteral* literals) {
    const KDbError error = UnsafeUpdateWithoutTrigger(type, count, literals);
    if (error == KDB_ERROR_NONE && literals != nullptr) CallTriggers();
    return error;
}

// Writes the row under the cursor after the seek. For a join the literals may name several of its
// tables, and each affected table is updated in turn.
KDbError Query::UnsafeUpdateWithoutTrigger(SeekType type, int count, ColLiteral* literals) {
    SeekData data;
    KDbError error = InternalSeek(type, count, &data);
    if (error != KDB_ERROR_NONE || literals == nullptr) return error;
    if (mQueryType != KDB_QRYTYPE_QINDEX) {
        Table* table;
        uint16_t row;
        if (!CurrentRow(&table, &row)) return KDB_ERROR_SEEKEOF;
        return table->UpdateRow(row, literals, nullptr, 0);
    }
    QueryIndex* qidx = data.mQueryIndex;
    QuerySearch* search = qidx->mSearch;
    const uint16_t* tuple = QueryIndex::TupleOf(mPositionNode);
    // The row numbers are copied out first, so the updates below do not depend on the node that
    // holds them.
    uint16_t rows[MAXJOINS];
    std::memcpy(rows, tuple, sizeof(uint16_t) * search->mTblCount);
    // Every table and column is checked before anything is written, so an unknown reference leaves
    // all tables unchanged.
    for (int i = 0; literals[i].mColRef != 0xFFFFFFFFu; ++i) {
        const int position = search->FindTable(literals[i].mTableRef);
        if (position < 0) return KDB_ERROR_TABLENOTFOUND;
        if (search->mTables[position]->FindColumn(literals[i].mColRef) == NOCOLUMN) return KDB_ERROR_COLNOTFOUND;
    }
    bool rebuild = false;
    for (uint32_t t = 0; t < search->mTblCount && error == KDB_ERROR_NONE; ++t) {
        // Literals for a table without a row in this tuple are skipped and raise no error.
        if (rows[t] == NOROW) continue;
        bool touches = false;
        for (int i = 0; literals[i].mColRef != 0xFFFFFFFFu; ++i) {
            if (search->FindTable(literals[i].mTableRef) != int(t)) continue;
            touches = true;
            // A column that the query index depends on can change which tuples belong to it or
            // their order, so the index must be built again.
            if (qidx->CheckUsage(search->mTables[t], search->mTables[t]->FindColumn(literals[i].mColRef))) rebuild = true;
        }
        // One call covers all literals of a table. Literals for positions 0, 1 and 0 lead to two
        // calls, one for 0 and one for 1.
        if (touches) error = search->mTables[t]->UpdateRow(rows[t], literals, search, int(t));
    }
    // Done once, after the loop, and also when a later table failed, because earlier ones may
    // already have changed. The cursor is passed by address because its node may not survive the
    // rebuild.
    if (rebuild) qidx->Rebuild(&mPositionNode);
    return error;
}

// Walks the global query list and uses the modified marks left on tables and indexes to decide
// which triggers to call. The walk reads q->mNext after the callback, so a trigger must not
// destroy its own query.
void Query::CallTriggers() {
    for (Query* q = DbManager::sQueryList; q != nullptr; q = q->mNext) {
        if (q->mTrigger == nullptr) continue;
        switch (q->mQueryType) {
            case KDB_QRYTYPE_TABLE: {
                Table* table = q->GetTableObject();
                if (table->mFlags & KDB_TBLFLAG_MODIFIED) {
                    // The mark is cleared before the callback, so a change made inside the trigger
                    // is not wiped out afterwards.
                    table->mFlags &= ~uint32_t(KDB_TBLFLAG_MODIFIED);
                    q->mTrigger(q->mQueryRef);
                }
                break;
            }
            case KDB_QRYTYPE_INDEX:
            case KDB_QRYTYPE_TINDEX: {
                TableIndex* index = q->GetTableIndexObject();
                if (index->mModified) {
                    index->mModified = 0;
                    q->mTrigger(q->mQueryRef);
                }
                break;
            }
            case KDB_QRYTYPE_QINDEX:
                q->GetQueryIndexObject()->mModified = 0;
                break;
        }
    }
}

// On entry capacity is the size of the arrays, on return the number of tables in the query. Three
// joined tables with a capacity of 2 fill two entries and return 3. Either array may be null, so a
// call without arrays just asks for the count.
KDbError Query::ListQueryTables(unsigned* dbRefs, unsigned* tableRefs, int* capacity) {
    DbLock lock;
    if (capacity == nullptr) return KDB_ERROR_BADARG;
    if (mQueryType == KDB_QRYTYPE_QINDEX) {
        QuerySearch* search = GetQueryIndexObject()->mSearch;
        for (uint32_t i = 0; i < search->mTblCount && int(i) < *capacity; ++i) {
            if (dbRefs != nullptr) dbRefs[i] = search->mTables[i]->mDatabase->mRef;
            if (tableRefs != nullptr) tableRefs[i] = search->mTables[i]->mTableRef;
        }
        *capacity = int(search->mTblCount);
        return KDB_ERROR_NONE;
    }
    Table* table = mQueryType == KDB_QRYTYPE_TABLE ? GetTableObject() : GetTableIndexObject()->mTable;
    if (*capacity >= 1) {
        if (dbRefs != nullptr) dbRefs[0] = table->mDatabase->mRef;
        if (tableRefs != nullptr) tableRefs[0] = table->mTableRef;
    }
    *capacity = 1;
    return KDB_ERROR_NONE;
}

KDbError Query::SetTrigger(void (*trigger)(unsigned)) {
    DbLock lock;
    if (mDatabase != nullptr && mDatabase->IsBusy()) {
        KDB_FAIL("DB is locked");
        return KDB_ERROR_LOCKED;
    }
    // A query holds one trigger, and an existing one is neither replaced nor cleared, even by a
    // null argument.
    if (mTrigger != nullptr) return KDB_ERROR_TRIGGEREXISTS;
    mTrigger = trigger;
    return KDB_ERROR_NONE;
}

// Copies the listed columns of the whole result into a new table, in the order the query walks its
// rows. It first builds the column definitions, then creates the table, then copies row by row. It
// takes no DbLock itself and leaves the cursor alone.
KDbError Query::CreateTable(Database* target, const unsigned newTableRef, uint64_t* tableColList, KDbReturn* ret) {
    KDbReturn local;
    if (ret == nullptr) ret = &local;
    *ret = KDbReturn{};
    KDB_ASSERT(target != nullptr, "_KDbQryCreateTbl: pDb is NULL");
    KDB_ASSERT(tableColList != nullptr, "_KDbQryCreateTbl: pTblColRefLst is NULL");
    if (target == nullptr || tableColList == nullptr) return ret->mError = KDB_ERROR_BADARG;
    int count = 0;
    while (tableColList[count] != INVALIDTABLECOLREF) {
        // A list of exactly MAXCOLUMNS entries still passes, because its terminator ends the loop
        // first. The limit also keeps the writes to sources within bounds.
        if (count >= MAXCOLUMNS) {
            KDB_FAIL("_KDbQryCreateTbl: Exceded max columns ... Column reference list may not be terminated.");
            return ret->mError = KDB_ERROR_BADARG;
        }
        ++count;
    }
    if (count == 0) {
        KDB_FAIL("_KDbQryCreateTbl: No columns specified in pTblColRefLst");
        return ret->mError = KDB_ERROR_BADARG;
    }
    ColDef* defs;
    {
        MemLabel label(KDB_MEMINFO_QUERYTABLE, target->mRef, newTableRef);
        // One entry more than the columns, for the terminator written below.
        defs = static_cast<ColDef*>(KDB_ALLOC(sizeof(ColDef) * size_t(count + 1)));
    }
    if (defs == nullptr) return ret->mError = KDB_ERROR_NOMEMORY;
    // Runs parallel to defs: entry i tells where the values of new column i come from.
    struct Source {
        Table* table;
        int position;
        uint8_t column;
    } sources[MAXCOLUMNS];
    int used = 0;
    KDbError error = KDB_ERROR_NONE;
    for (int i = 0; i < count && error == KDB_ERROR_NONE; ++i) {
        // The low half is the column and the high half the table: 0x0000000500000002 means column
        // 2 of table 5.
        const uint32_t colRef = uint32_t(tableColList[i]);
        const uint32_t tableRef = uint32_t(tableColList[i] >> 32);
        bool duplicate = false;
        // Only the column reference is compared, so the same reference taken from two tables
        // counts as a duplicate. The first one is kept and the others are skipped, which can leave
        // used below count.
        for (int j = 0; j < used; ++j) duplicate |= defs[j].mRef == colRef;
        if (duplicate) {
            KDB_FAIL("_KDbQryCreateTbl: Duplicate ColumnRefs specified for the new table ...");
            continue;
        }
        Table* table = nullptr;
        // Stays 0 for a single-table query, whose rows are passed to copyRow as an array of one
        // element.
        int position = 0;
        if (mQueryType == KDB_QRYTYPE_QINDEX) {
            position = GetQueryIndexObject()->mSearch->FindTable(tableRef);
            if (position < 0) {
                KDB_FAIL("_KDbQryCreateTbl: table not found ...");
                error = KDB_ERROR_TABLENOTFOUND;
                break;
            }
            table = GetQueryIndexObject()->mSearch->mTables[position];
        } else {
            table = mQueryType == KDB_QRYTYPE_TABLE ? GetTableObject() : GetTableIndexObject()->mTable;
        }
        const uint8_t column = table->FindColumn(colRef);
        if (column == NOCOLUMN) {
            error = KDB_ERROR_COLNOTFOUND;
            break;
        }
        const ColDef& from = table->mColDefList[column];
        // Blob columns cannot be copied this way, so one of them in the list makes the whole call
        // fail.
        if (KDB_ColTypeIsBlob(from.mType)) {
            error = KDB_ERROR_UNSUPPORTED;
            break;
        }
        defs[used] = {from.mType, -1, colRef, from.mSize};
        sources[used] = {table, position, column};
        ++used;
    }
    defs[used].mRef = 0xFFFFFFFFu;
    if (error != KDB_ERROR_NONE) {
        // The size is computed from count, as at allocation, because used may be smaller.
        KDbFree(defs, int(sizeof(ColDef) * size_t(count + 1)));
        return ret->mError = error;
    }
    uint16_t rows = 0;
    GetNumberOfRows(&rows);
    Table* created = Table::Create(target, newTableRef, defs, rows, &error);
    if (created == nullptr) {
        KDB_ASSERT(error != KDB_ERROR_NONE, "pNewTable == NULL");
        KDbFree(defs, int(sizeof(ColDef) * size_t(count + 1)));
        return ret->mError = error != KDB_ERROR_NONE ? error : KDB_ERROR_UNEXPECTED;
    }
    created->mFlags &= ~uint32_t(KDB_TBLFLAG_PERSISTENT);
    // An empty result still leaves the new table in the target database; the return code tells the
    // caller that it has no rows.
    if (rows == 0) {
        KDbFree(defs, int(sizeof(ColDef) * size_t(count + 1)));
        return ret->mError = KDB_ERROR_NOROWRESOLVE;
    }
    // The mark stays on the table while its rows are being filled and is taken off after the copy.
    created->mFlags |= KDB_TBLFLAG_INUSE;
    uint16_t out = 0;
    // Writes one result row to row number out of the new table. sourceRows is a join's tuple or a
    // single row number, indexed by each column's position.
    auto copyRow = [&](const uint16_t* sourceRows) {
        uint8_t* destination = created->RowPtr(out);
        for (int c = 0; c < used; ++c) {
            const uint16_t sourceRow = sourceRows[sources[c].position];
            // Nothing is written for a table that has no row in this tuple.
            if (sourceRow == NOROW) continue;
            const ColDef& from = sources[c].table->mColDefList[sources[c].column];
            // The column is looked up by reference, because its place in the new table can differ
            // from its place in the source.
            const ColDef& to = created->mColDefList[created->FindColumn(defs[c].mRef)];
            const uint8_t* origin = sources[c].table->RowPtr(sourceRow);
            if (KDB_ColTypeIsPointer(from.mType)) {
                // Offsets and sizes are in bits: an offset of 64 and a size of 80 copy 10 bytes
                // starting at byte 8. Other types go through the column accessors below.
                std::memcpy(destination + to.mBitOffset / 8, origin + from.mBitOffset / 8, from.mSize / 8);
            } else {
                ColData value;
                sources[c].table->GetColData(&from, origin, &value);
                created->SetColData(&to, destination, &value);
            }
        }
        ++out;
    };
    switch (mQueryType) {
        case KDB_QRYTYPE_TABLE: {
            Table* table = GetTableObject();
            // Deleted rows leave no gaps: live rows 0, 1 and 3 become rows 0, 1 and 2. The bound
            // on out keeps the copy within the number of rows the table was created for.
            for (uint16_t r = 0; r < table->mNextRow && out < rows; ++r) {
                if (table->GetRowDeleted(r)) continue;
                const uint16_t one[1] = {r};
                copyRow(one);
            }
            break;
        }
        case KDB_QRYTYPE_INDEX:
        case KDB_QRYTYPE_TINDEX:
            // Walking the tree makes the index order the row order of the new table.
            for (RbNode* node = GetTableIndexObject()->mTree.GetFirst(); node != nullptr && out < rows;
                 node = RBTree::Next(node)) {
                const uint16_t one[1] = {TableIndex::RowOf(node)};
                copyRow(one);
            }
            break;
        case KDB_QRYTYPE_QINDEX:
            for (RbNode* node = GetQueryIndexObject()->mTree.GetFirst(); node != nullptr && out < rows;
                 node = RBTree::Next(node))
                copyRow(QueryIndex::TupleOf(node));
            break;
    }
    // Until this line the new table does not count the copied rows as used, so it must follow the
    // copy.
    created->mNextRow = out;
    ret->mRowsAffected = out;
    created->mFlags &= ~uint32_t(KDB_TBLFLAG_INUSE);
    KDbFree(defs, int(sizeof(ColDef) * size_t(count + 1)));
    return ret->mError = KDB_ERROR_NONE;
}

}  // namespace Vy::Kodb
