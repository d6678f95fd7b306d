// A database: a named container of tables in creation order. While a load
// or save owns it (its busy flag), every other operation refuses with
// KDB_ERROR_LOCKED.
#pragma once

#include <cstdint>

#include "kodb/engine/base/kdb_types.h"

namespace Vy::Kodb {

// Declares the state of one database and the record that describes a background load or save of
// it. Tables hang off mTableList, and databases are chained through mNext. FindTable and
// ListAllTables take the global lock and pass on to their Internal counterparts, which take none
// and need a caller that already holds it.
class Table;
class Query;
class IOCallback;

struct AsyncIoRequest {
    enum Status : int32_t { kRunning = 45, kQueued = 46, kFailed = 47, kSucceeded = 48 };
    // Starts at 0, which is none of the named states.
    int32_t mStatus = 0;
    KDbError mResult = KDB_ERROR_NONE;
    uint8_t mIsLoad = 0;
    LoadType mLoadType = KDB_LOAD_NEWONLY;
    IOCallback* mCallbacks = nullptr;
    void (*mCompletion)() = nullptr;
    class Database* mDatabase = nullptr;
};

class Database {
  public:
    static Database* Create(unsigned dbRef, KDbError* error);
    KDbError Destroy();

    KDbError CreateTable(int tableRef, const ColDef* colDefs, uint16_t maxRows, Table** out);
    KDbError DestroyTable(int tableRef);
    Table* FindTable(unsigned tableRef);
    // Checks neither lock nor busy flag; returns null when no table has the ref.
    Table* InternalFindTable(unsigned tableRef) const;
    KDbError ListAllTables(Table** list, int* maxItems);
    KDbError InternalListAllTables(Table** list, int* maxItems);
    KDbError GetUnusedTableRef(unsigned* out);
    KDbError Rename(unsigned newRef);

    uint32_t GetRef() const { return mRef; }
    Database* GetNext() const { return mNext; }
    void SetNext(Database* next) { mNext = next; }
    uint32_t GetSentinel() const { return mSentinel; }
    bool IsAsyncLoadInProgress() const;
    // True for any non-zero flag, while IsAsyncLoadInProgress tests for exactly 1; SetBusy stores
    // only 0 or 1, which keeps the two in agreement.
    bool IsBusy() const { return mAsyncLoadInProgress != 0; }
    void SetBusy(bool busy) { mAsyncLoadInProgress = busy ? 1 : 0; }

    KDbError GetCRC(unsigned* out);
    KDbError GetFilledRowsCRC(const unsigned* tableRefs, unsigned count, unsigned* out);
    KDbError GetDataEquivalenceCRC(const unsigned* tableRefs, unsigned count, unsigned char flags, unsigned* out);
    KDbError CopyTables(Database* destination, bool withoutTriggers);

    // Loading and saving (synchronous and on a worker thread).
    KDbError Load(LoadType type, IOCallback* callbacks);
    KDbError Save(IOCallback* callbacks);
    KDbError InternalLoad(LoadType type, IOCallback* callbacks);
    KDbError InternalSave(IOCallback* callbacks);
    KDbError LoadTableFromFile(uint32_t tableRef, LoadType type, IOCallback* callbacks);
    KDbError LoadMultipleTablesFromFile(const uint32_t* tableRefs, LoadType type, IOCallback* callbacks);
    void LoadAsync(AsyncIoRequest* request);
    void SaveAsync(AsyncIoRequest* request);
    static void StartAsyncOperation(AsyncIoRequest* request);
    static int AsyncWorker(void* request);
    KDbError IOLoad(const uint32_t* tableRefs, LoadType type, IOCallback* callbacks);

    // Destroy releases the object with KDbFree, so one built on the stack or with plain new must
    // not be passed to it; Create supplies suitable memory.
    explicit Database(unsigned dbRef);

    uint32_t mRef;
    Query* mQueryList;
    Table* mTableList;
    // Read by Destroy to close the gap in the manager's list.
    Database* mNext;
    uint32_t mSentinel;
    uint32_t mSpare;
    uint8_t mAsyncLoadInProgress;
};

}  // namespace Vy::Kodb
