// The engine's frame: set-up and tear-down, the global lock, the list of all
// databases and of all live queries, the default-database stack, the named
// query callbacks and the node pools. Every entry point of the engine holds
// the global lock (DbLock) for its whole call.
#pragma once

#include <cstdint>

#include "kodb/engine/base/engine_lock.h"
#include "kodb/engine/base/kdb_types.h"
#include "kodb/engine/base/print.h"
#include "kodb/engine/memory/mem_pool.h"

namespace Vy::Kodb {

// Gathers the engine's shared state in one class of static members, so there is a single set of
// lists, pools and stacks for the whole process. Setup takes an InitParms with the callbacks and
// pool sizes, and Teardown is its counterpart. Expression nodes draw their memory from
// sExprNodePool, and text comparisons go through sStringCompare. The data members are public, so
// code that touches the pools and lists directly must hold the lock itself.
class Database;
class Table;
class TableIndex;
class Query;
class QuerySearch;
class ExprNode;
class MemoryManager;
class IMemoryManager;

using StringCompare = int (*)(const char* a, const char* b, unsigned count);

struct StringCallbacks {
    int (*mLength)(const char*);
    StringCompare mCompare;
    char* (*mCopy)(char*, const char*);
    char* (*mCopyN)(char*, const char*, unsigned);
};

struct MemCallbacks {
    PrintFunction mPrint;
};

// The initializers let a caller fill in just what differs: an untouched pointer is null and an
// untouched count has the value given here.
struct InitParms {
    StringCallbacks* mStringCallbacks = nullptr;
    MemCallbacks* mMemCallbacks = nullptr;
    IMemoryManager* mMemoryManager = nullptr;
    uint16_t mExprNodeInitCount = 100;
    uint16_t mExprNodeGrowBy = 20;
    uint16_t mQueryInitCount = 10;
    uint16_t mQueryGrowBy = 10;
    uint16_t mQuerySearchInitCount = 5;
    uint16_t mQuerySearchGrowBy = 5;
    uint16_t mTableIndexInitCount = 100;
    uint16_t mTableIndexGrowBy = 20;
};

using QueryCallback = void (*)(ColLiteral* row, int userValue, bool* modified);

class DbManager {
  public:
    static KDbError Setup(InitParms* parms);
    static KDbError Teardown();
    // Needs a matching MutexUnlock on every path out, early returns included.
    static void MutexLock() { EngineLock::Lock(); }
    static void MutexUnlock() { EngineLock::Unlock(); }
    // stackCount doubles as the set-up mark: 0 already means set up, with an empty default stack,
    // and a negative value means not set up.
    static bool IsSetUp() { return stackCount >= 0; }

    static void AddDatabase(Database* database);
    static KDbError ListAllDatabases(Database** list, int* maxItems);
    static int GetNumDatabases();
    static KDbError GetUnusedDbRef(unsigned* out);
    static Database* FindDbWithoutLockCheck(unsigned dbRef);
    static Database* FindDb(unsigned dbRef);
    static Table* FindTable(unsigned dbRef, unsigned tableRef);
    static TableIndex* FindIndex(unsigned dbRef, unsigned tableRef, unsigned indexRef);

    static KDbError PushAsDefaultDb(unsigned defaultDb, const unsigned* tableRefs, const unsigned* dbRefs);
    static KDbError PopDefaultDb();
    static unsigned GetDefaultDb();
    static Database* GetDefaultDbForTable(unsigned tableRef);

    static KDbError RegisterQueryCallback(QueryCallback callback, unsigned qryName);
    static KDbError UnRegisterQueryCallback(unsigned qryName);
    static QueryCallback FindQueryCallback(unsigned qryName);

    static Query* FindQuery(unsigned queryRef);
    static unsigned GetUnusedQueryRef();
    static void ClearAllModFlags();

    // Calls through the pointer unchecked, so sStringCompare has to be set first.
    // ExprNode::CompareStrings replaces null texts before it comes here.
    static int CompareStrings(const char* a, const char* b, unsigned count) { return sStringCompare(a, b, count); }

    // Valid stack slots are 0 to 49.
    static constexpr int kDefaultStackSize = 50;
    static constexpr int kQueryCallbackCount = 15;

    struct DefaultDbEntry {
        uint32_t dbRef;
        uint32_t tableRef;
    };
    struct QueryCallbackEntry {
        QueryCallback callback;
        uint32_t qryName;
    };

    static Database* sDatabaseList;
    static Query* sQueryList;
    static DefaultDbEntry sDefaultDbStack[kDefaultStackSize];
    static int stackCount;
    static QueryCallbackEntry sQueryCallbacks[kQueryCallbackCount];
    // Hands out raw memory: ExprNode::AllocNode zeroes each node after taking it, and FreeNode
    // gives it back here.
    static MemPoolBase sExprNodePool;
    static MemPoolBase sQueryPool;
    static MemPoolBase sQuerySearchPool;
    static MemPoolBase sTableIndexPool;
    static StringCompare sStringCompare;
    static StringCallbacks sStringCallbacks;
};

}  // namespace Vy::Kodb
