// A cursor over the result of a select: one table's live rows, a table index
// (permanent or built for this select) or a query index over a join. Queries
// live on the engine's query list; while one lives, the tables it walks
// cannot be destroyed.
#pragma once

#include <cstdint>

#include "kodb/engine/base/kdb_types.h"

namespace Vy::Kodb {

class Database;
class Table;
class TableIndex;
class QueryIndex;
class ExprNode;
struct RbNode;

enum QueryType : int32_t {
    KDB_QRYTYPE_TABLE = 0,
    KDB_QRYTYPE_INDEX = 1,
    KDB_QRYTYPE_TINDEX = 2,
    KDB_QRYTYPE_QINDEX = 3,
};

class Query {
  public:
    struct SeekData {
        QueryIndex* mQueryIndex;
        uint16_t mRow;
        Table* mTable;
    };

    static Query* Select(Database* database, JoinExpr* joins, ExprNode* filter, ColSort* sort, bool caching,
                         KDbReturn* ret, const char* file, int line);
    static Query* Create(Database* database, JoinExpr* joins, ExprNode* filter, ColSort* sort, unsigned queryRef,
                         bool caching, KDbReturn* ret, KDbError* error);
    KDbError Destroy();
    KDbError GetNumberOfRows(uint16_t* out) const;
    KDbError Seek(SeekType type, int count);
    KDbError UnsafeSeek(SeekType type, int count);
    KDbError InternalSeek(SeekType type, int count, SeekData* data);
    KDbError Retrieve(SeekType type, int count, ColLiteral* literals);
    KDbError UnsafeRetrieve(SeekType type, int count, ColLiteral* literals);
    KDbError Update(SeekType type, int count, ColLiteral* literals);
    KDbError UpdateWithoutTrigger(SeekType type, int count, ColLiteral* literals);
    KDbError UnsafeUpdate(SeekType type, int count, ColLiteral* literals);
    KDbError UnsafeUpdateWithoutTrigger(SeekType type, int count, ColLiteral* literals);
    KDbError CreateTable(Database* target, const unsigned newTableRef, uint64_t* tableColList, KDbReturn* ret);
    static void CallTriggers();
    KDbError ListQueryTables(unsigned* dbRefs, unsigned* tableRefs, int* capacity);
    KDbError SetTrigger(void (*trigger)(unsigned));

    Query* GetNext() const { return mNext; }
    Table* GetTableObject() const;
    TableIndex* GetTableIndexObject() const;
    QueryIndex* GetQueryIndexObject() const;
    // The table and row of the current position for one-table queries.
    bool CurrentRow(Table** table, uint16_t* row) const;
    bool UsesTable(const Table* table) const;

    Database* mDatabase;
    Query* mNext;
    void (*mTrigger)(unsigned);
    uint32_t mQueryRef;
    uint16_t mPositionRow;
    RbNode* mPositionNode;
    QueryType mQueryType;
    char mFile[128];
    int32_t mLine;
    void* mObject;
};

}  // namespace Vy::Kodb
