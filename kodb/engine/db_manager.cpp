// The engine-wide state: set-up and tear-down, databases, the default
// database stack, query callbacks and query references.
#include "kodb/engine/db_manager.h"

#include "engine/stdc/string_functions.h"
#include "kodb/engine/base/kdb_assert.h"
#include "kodb/engine/database.h"
#include "kodb/engine/expr_node.h"
#include "kodb/engine/memory/memory_manager.h"
#include "kodb/engine/query.h"
#include "kodb/engine/query_index.h"
#include "kodb/engine/query_search.h"
#include "kodb/engine/table.h"
#include "kodb/engine/table_index.h"

namespace Vy::Kodb {
namespace {

// Keeps the engine's global state in static members: linked lists of databases and queries, a
// stack of default databases, a table of query callbacks and four object pools. Setup has to run
// first and Teardown takes everything down again; stackCount doubles as the mark of whether the
// engine is set up. Lookups resolve a database first, with reference 0 standing for the current
// default, and then go down to table and index. Many entry points take a DbLock and call each
// other while holding it, so the lock has to allow nested use by one thread.
int DefaultCompare(const char* a, const char* b, unsigned count) {
    return qv::core::stdc::StringnNoCaseCompare(a, b, count);
}

}  // namespace

// Linked through mNext in the order in which the databases were added.
Database* DbManager::sDatabaseList = nullptr;
Query* DbManager::sQueryList = nullptr;
// An entry with tableRef 0 opens a frame and names its default database. The entries above it, up
// to the next such marker, send single tables to other databases.
DbManager::DefaultDbEntry DbManager::sDefaultDbStack[kDefaultStackSize] = {};
// -1 means not set up, 0 an empty stack; otherwise the number of used entries.
int DbManager::stackCount = -1;
// A slot with qryName 0 is free, which is why 0 is refused as a name.
DbManager::QueryCallbackEntry DbManager::sQueryCallbacks[kQueryCallbackCount] = {};
MemPoolBase DbManager::sExprNodePool;
MemPoolBase DbManager::sQueryPool;
MemPoolBase DbManager::sQuerySearchPool;
MemPoolBase DbManager::sTableIndexPool;
StringCompare DbManager::sStringCompare = DefaultCompare;
StringCallbacks DbManager::sStringCallbacks = {};

// Checks the parameters before it changes any state, so a refused call leaves the engine as it
// was. The caller must not hold the engine lock already, as the count of 1 asserts.
KDbError DbManager::Setup(InitParms* parms) {
    DbLock lock;
    KDB_ASSERT(EngineLock::MutexLockCount() == 1, "Wrong lock count");
    if (parms == nullptr) {
        KDB_FAIL("Null parameter passed");
        return KDB_ERROR_BADARG;
    }
    if (parms->mMemCallbacks == nullptr) {
        KDB_FAIL("Memory callbacks have not been initialized");
        return KDB_ERROR_BADARG;
    }
    if (parms->mMemoryManager == nullptr) {
        KDB_FAIL("Memory manager has not been initialized.");
        return KDB_ERROR_BADARG;
    }
    if (stackCount != -1) {
        // Setting up again would forget the databases and leak the pools.
        KDB_FAIL("Setup: the engine is already set up; call Teardown first");
        return KDB_ERROR_UNEXPECTED;
    }
    sQueryList = nullptr;
    SetPrintFunction(parms->mMemCallbacks->mPrint);
    // The memory manager has to be in place before the pools are initialised below.
    SetEngineMemoryManager(parms->mMemoryManager);
    // Clears the callback table, so callbacks must be registered after Setup.
    for (QueryCallbackEntry& entry : sQueryCallbacks) entry = {nullptr, 0};
    stackCount = 0;
    sDatabaseList = nullptr;

    KDbError result = KDB_ERROR_NONE;
    {
        MemLabel label(KDB_MEMINFO_SETUP);
        struct PoolSetup {
            MemPoolBase* pool;
            unsigned size;
            int init;
            int grow;
        };
        const PoolSetup pools[] = {
            {&sExprNodePool, sizeof(ExprNode), parms->mExprNodeInitCount, parms->mExprNodeGrowBy},
            {&sQueryPool, sizeof(Query), parms->mQueryInitCount, parms->mQueryGrowBy},
            {&sQuerySearchPool, sizeof(QuerySearch), parms->mQuerySearchInitCount, parms->mQuerySearchGrowBy},
            {&sTableIndexPool, sizeof(TableIndex), parms->mTableIndexInitCount, parms->mTableIndexGrowBy},
        };
        // All four pools or none: a failure at index i destroys pools 0 to i, the failed one
        // included, and the error is returned. With i = 2 that is three Destroy calls.
        for (size_t i = 0; i < sizeof pools / sizeof pools[0]; ++i) {
            result = pools[i].pool->Init(pools[i].size, pools[i].init, pools[i].grow);
            if (result != KDB_ERROR_NONE) {
                for (size_t j = 0; j <= i; ++j) pools[j].pool->Destroy();
                // Without pools the engine cannot run: it stays not set up.
                stackCount = -1;
                break;
            }
        }
    }
    // The callbacks are copied, so the caller's structure need not outlive this call. With no
    // structure given, the members are reset to empty.
    sStringCallbacks = parms->mStringCallbacks != nullptr ? *parms->mStringCallbacks : StringCallbacks{};
    // A callback set may come without a compare function; the built-in one then stays in use, so
    // the pointer is never null.
    sStringCompare = (parms->mStringCallbacks != nullptr && parms->mStringCallbacks->mCompare != nullptr)
                         ? parms->mStringCallbacks->mCompare
                         : DefaultCompare;
    return result;
}

// Calling it without a Setup, or twice, does nothing and reports success. The order matters:
// queries first, then databases, and the pools last, since they hold the memory of the objects
// destroyed before.
KDbError DbManager::Teardown() {
    DbLock lock;
    KDB_ASSERT(EngineLock::MutexLockCount() == 1, "Wrong lock count");
    if (stackCount != -1) {
        // Queries still alive would keep their tables from being destroyed.
        while (sQueryList != nullptr) sQueryList->Destroy();
        while (sDatabaseList != nullptr) {
            Database* head = sDatabaseList;
            // A successful Destroy is expected to take the database off the list, otherwise this
            // loop would meet the same head again.
            if (head->Destroy() != KDB_ERROR_NONE) {
                // Cannot happen once the queries are gone; never loop on it.
                sDatabaseList = head->mNext;
            }
        }
        // From here on no query, index or expression node may be used.
        sQueryPool.Destroy();
        sExprNodePool.Destroy();
        sTableIndexPool.Destroy();
        sQuerySearchPool.Destroy();
        // Allows a new Setup.
        stackCount = -1;
    }
    return KDB_ERROR_NONE;
}

// Appends at the tail, so that lists and searches see databases in the order of their creation. It
// takes no lock of its own and does not look for a duplicate reference.
void DbManager::AddDatabase(Database* database) {
    KDB_ASSERT(database->mNext == nullptr, "AddDatabase - next db should be null");
    database->mNext = nullptr;
    if (sDatabaseList == nullptr) {
        sDatabaseList = database;
        return;
    }
    Database* last = sDatabaseList;
    while (last->mNext != nullptr) last = last->mNext;
    last->mNext = database;
}

// maxItems goes in as the room in list and comes out as the number of databases, even if that is
// larger. With 5 databases and room for 3, three pointers are written and the result is 5. A null
// list just asks for the number.
KDbError DbManager::ListAllDatabases(Database** list, int* maxItems) {
    DbLock lock;
    if (maxItems == nullptr) {
        KDB_FAIL("ListAllDatabases: maxItems is NULL");
        return KDB_ERROR_BADARG;
    }
    if (list == nullptr) *maxItems = 0;
    int room = *maxItems;
    int count = 0;
    for (Database* db = sDatabaseList; db != nullptr; db = db->mNext) {
        if (room > 0) {
            list[count] = db;
            --room;
        }
        ++count;
    }
    *maxItems = count;
    return KDB_ERROR_NONE;
}

int DbManager::GetNumDatabases() {
    int count = 0;
    for (Database* db = sDatabaseList; db != nullptr; db = db->mNext) {
        ++count;
        // A count above the limit points to a list that runs in a circle.
        KDB_ASSERT(count <= MAXDATABASES, "KDbUtilCountDbRefs: Database reference list may not be terminated.");
    }
    return count;
}

// Tries 0xFFFFFF00 to 0xFFFFFFFE and returns the first that no database uses. Nothing is reserved:
// two calls without a new database in between give the same value. When all 255 are taken, out is
// left at 0xFFFFFFFF, the value that ends the lists in PushAsDefaultDb.
KDbError DbManager::GetUnusedDbRef(unsigned* out) {
    DbLock lock;
    if (out == nullptr) {
        KDB_FAIL("GetUnusedDbref: dbref is null");
        return KDB_ERROR_BADARG;
    }
    for (unsigned i = 0; i < 255; ++i) {
        *out = 0xFFFFFF00u + i;
        bool taken = false;
        for (Database* db = sDatabaseList; db != nullptr; db = db->mNext) taken |= db->mRef == *out;
        if (!taken) return KDB_ERROR_NONE;
    }
    *out = 0xFFFFFFFFu;
    return KDB_ERROR_DBNOTFOUND;
}

// Expects the caller to hold the lock while the list is walked; only the lookup of the default
// takes it by itself. With an empty stack, 0 stays 0 and is searched for like any other reference.
Database* DbManager::FindDbWithoutLockCheck(unsigned dbRef) {
    if (dbRef == 0) dbRef = GetDefaultDb();
    for (Database* db = sDatabaseList; db != nullptr; db = db->mNext) {
        KDB_ASSERT(db->mSentinel == SENTINEL, "db->mSentinel == SENTINEL");
        if (db->mRef == dbRef) return db;
    }
    return nullptr;
}

Database* DbManager::FindDb(unsigned dbRef) {
    DbLock lock;
    return FindDbWithoutLockCheck(dbRef);
}

Table* DbManager::FindTable(unsigned dbRef, unsigned tableRef) {
    DbLock lock;
    Database* db = FindDbWithoutLockCheck(dbRef);
    return db != nullptr ? db->FindTable(tableRef) : nullptr;
}

// A failed step gives null and ends the search. The lock is held from the first lookup to the
// last, so the table cannot vanish in between through a caller that respects the lock.
TableIndex* DbManager::FindIndex(unsigned dbRef, unsigned tableRef, unsigned indexRef) {
    DbLock lock;
    Table* table = FindTable(dbRef, tableRef);
    return table != nullptr ? table->FindIndex(indexRef) : nullptr;
}

// Opens a new frame: a marker for the default database and, if both lists are given, one entry per
// pair of table and database. The lists run in parallel and end at the first 0xFFFFFFFF in either
// of them.
KDbError DbManager::PushAsDefaultDb(unsigned defaultDb, const unsigned* tableRefs, const unsigned* dbRefs) {
    DbLock lock;
    // 0 is tested separately because the lookup would turn it into the current default and find
    // that.
    if (FindDbWithoutLockCheck(defaultDb) == nullptr || defaultDb == 0) {
        KDB_FAIL("KDbDefaultDbPush: defaultDb invalid or references a non-existant database");
        return KDB_ERROR_DBNOTFOUND;
    }
    // A negative count means that the engine is not set up.
    if (stackCount >= kDefaultStackSize || stackCount < 0) {
        KDB_FAIL("KDbDefaultDbPush: Not enough room on the stack!");
        return KDB_ERROR_NOMEMORY;
    }
    sDefaultDbStack[stackCount++] = {defaultDb, 0};
    if (tableRefs != nullptr && dbRefs != nullptr) {
        int i = 0;
        for (; dbRefs[i] != 0xFFFFFFFFu && tableRefs[i] != 0xFFFFFFFFu; ++i) {
            Database* db = FindDbWithoutLockCheck(dbRefs[i]);
            if (db == nullptr) {
                KDB_FAIL("KDbDefaultDbPush: an element of pDbList references a non-existent database");
            } else if (db->InternalFindTable(tableRefs[i]) == nullptr) {
                KDB_FAIL("KDbDefaultDbPush: an element of pTableList references a non-existent table");
            }
            if (stackCount + i + 1 >= kDefaultStackSize) {
                KDB_FAIL("KDbDefaultDbPush: Not enough room on the stack!");
                return KDB_ERROR_NOMEMORY;
            }
            sDefaultDbStack[stackCount + i] = {dbRefs[i], tableRefs[i]};
        }
        // The pairs were written above the top and become visible together. Starting from 2
        // entries, a push with two pairs puts the marker at 2 and the pairs at 3 and 4, and the
        // count ends at 5.
        stackCount += i;
    }
    return KDB_ERROR_NONE;
}

// Drops the top frame as a whole by cutting the stack at its marker. In a stack of 5 with the
// topmost marker at 2, the count goes back to 2, and the pairs at 3 and 4 go with it.
KDbError DbManager::PopDefaultDb() {
    DbLock lock;
    if (stackCount <= 0) {
        KDB_FAIL("KDbDefaultDbPop: Called with nothing on the stack!");
        return KDB_ERROR_DBNOTFOUND;
    }
    for (int i = stackCount - 1; i >= 0; --i) {
        if (sDefaultDbStack[i].tableRef == 0) {
            stackCount = i;
            return KDB_ERROR_NONE;
        }
    }
    KDB_FAIL("KDbDefaultDbPop: *fatal* No defaultDb on a non-empty stack");
    return KDB_ERROR_DBNOTFOUND;
}

// The topmost marker decides; pairs above it are passed over. 0 means that there is no default.
unsigned DbManager::GetDefaultDb() {
    DbLock lock;
    if (stackCount <= 0) return 0;
    for (int i = stackCount - 1; i >= 0; --i)
        if (sDefaultDbStack[i].tableRef == 0) return sDefaultDbStack[i].dbRef;
    KDB_FAIL("KDbTblDefaultDbGet: *fatal* No defaultDb on a non-empty stack");
    return 0;
}

// A pair for this table wins over any default, even if it lies in an older frame. With the entries
// (A, 0), (B, 7), (C, 0) from bottom to top, table 7 resolves to B and table 9 to C.
Database* DbManager::GetDefaultDbForTable(unsigned tableRef) {
    if (stackCount <= 0) {
        KDB_FAIL("_KDbTblDefaultDbFind: Called with an empty stack.");
        return nullptr;
    }
    unsigned chosen = 0;
    bool haveDefault = false;
    for (int i = stackCount - 1; i >= 0; --i) {
        if (sDefaultDbStack[i].tableRef == 0) {
            // Only the topmost marker is remembered, yet the walk goes on, since a pair further
            // down may still match.
            if (!haveDefault) {
                haveDefault = true;
                chosen = sDefaultDbStack[i].dbRef;
            }
        } else if (sDefaultDbStack[i].tableRef == tableRef) {
            return FindDb(sDefaultDbStack[i].dbRef);
        }
    }
    if (!haveDefault) {
        KDB_FAIL("_KDbTblDefaultDbFind: No defaultDb on a non-empty stack");
        return nullptr;
    }
    return FindDb(chosen);
}

KDbError DbManager::RegisterQueryCallback(QueryCallback callback, unsigned qryName) {
    DbLock lock;
    KDB_ASSERT(qryName != 0, "KDbRegisterQryCallback: Invalid query callback name");
    KDB_ASSERT(callback != nullptr, "KDbRegisterQryCallback: Invalid callback function");
    if (qryName == 0 || callback == nullptr) return KDB_ERROR_BADARG;
    // The whole table is searched for the name first, because a freed slot may lie before the one
    // that already holds it.
    for (const QueryCallbackEntry& entry : sQueryCallbacks)
        if (entry.qryName == qryName) return KDB_ERROR_CALLBACKEXISTS;
    for (QueryCallbackEntry& entry : sQueryCallbacks) {
        if (entry.qryName == 0) {
            entry = {callback, qryName};
            return KDB_ERROR_NONE;
        }
    }
    return KDB_ERROR_NOMEMORY;
}

KDbError DbManager::UnRegisterQueryCallback(unsigned qryName) {
    DbLock lock;
    KDB_ASSERT(qryName != 0, "KDbUnregisterQryCallback: Invalid query callback name");
    // Without this test 0 would match a free slot and report success.
    if (qryName == 0) return KDB_ERROR_CALLBACKNOTFOUND;
    for (QueryCallbackEntry& entry : sQueryCallbacks) {
        if (entry.qryName == qryName) {
            entry = {nullptr, 0};
            return KDB_ERROR_NONE;
        }
    }
    return KDB_ERROR_CALLBACKNOTFOUND;
}

// Takes no lock. Free slots carry the name 0, so that value is answered at once.
QueryCallback DbManager::FindQueryCallback(unsigned qryName) {
    if (qryName == 0) return nullptr;
    for (const QueryCallbackEntry& entry : sQueryCallbacks)
        if (entry.qryName == qryName) return entry.callback;
    return nullptr;
}

Query* DbManager::FindQuery(unsigned queryRef) {
    DbLock lock;
    for (Query* q = sQueryList; q != nullptr; q = q->mNext)
        if (q->mQueryRef == queryRef) return q;
    return nullptr;
}

// Finds the lowest reference from 1 to 255 that no query uses; 0 means that all are taken. The
// list is in no set order, so each hit raises the candidate and starts again from the head. With
// references 2 and 1 in the list, 1 is found taken, then 2, and the result is 3.
unsigned DbManager::GetUnusedQueryRef() {
    unsigned candidate = 1;
    for (Query* q = sQueryList; q != nullptr;) {
        if (q->mQueryRef == candidate) {
            if (candidate == 255) return 0;
            ++candidate;
            q = sQueryList;
            continue;
        }
        q = q->mNext;
    }
    return candidate;
}

// Reaches tables and indexes through the queries on sQueryList and resets the modified mark of the
// object behind each. Queries of other types are passed over.
void DbManager::ClearAllModFlags() {
    DbLock lock;
    for (Query* q = sQueryList; q != nullptr; q = q->mNext) {
        switch (q->mQueryType) {
            case KDB_QRYTYPE_TABLE:
                // Clears the one bit that ReadTableAppend, among others, sets; the table's other
                // flags stay as they are.
                q->GetTableObject()->mFlags &= ~uint32_t(KDB_TBLFLAG_MODIFIED);
                break;
            case KDB_QRYTYPE_INDEX:
            case KDB_QRYTYPE_TINDEX:
                q->GetTableIndexObject()->mModified = 0;
                break;
            case KDB_QRYTYPE_QINDEX:
                q->GetQueryIndexObject()->mModified = 0;
                break;
        }
    }
}

}  // namespace Vy::Kodb
