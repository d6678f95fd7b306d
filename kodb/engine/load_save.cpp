// The load and save entry points of a database, synchronous or on a worker
// thread of their own. While a load or save owns a database its busy flag
// is set and every other operation on it refuses with KDB_ERROR_LOCKED.
#include "engine/thread/thread.h"
#include "kodb/engine/base/kdb_assert.h"
#include "kodb/engine/database.h"
#include "kodb/engine/db_file.h"
#include "kodb/engine/db_manager.h"

namespace Vy::Kodb {
namespace {
// The synchronous entry points report a busy database with this text; the asynchronous path
// records KDB_ERROR_LOCKED in the request instead.
constexpr const char* kBusy = "AsyncLoading is progress - db is locked";
// The range test relies on these two constants being the lowest and highest load types. It is used
// inside KDB_ASSERT, so maybe_unused avoids a warning where the assert drops its condition.
[[maybe_unused]] bool ValidLoadType(LoadType type) { return type >= KDB_LOAD_REPLACE && type <= KDB_LOAD_CLEARAPPEND; }
}  // namespace

// The busy flag is claimed here and given back by InternalLoad, so a return added between
// SetBusy(true) and that call would leave the database locked. Test and set happen under one
// DbLock, so two callers cannot both claim it.
KDbError Database::Load(LoadType type, IOCallback* callbacks) {
    DbLock lock;
    if (IsBusy()) {
        KDB_FAIL("%s", kBusy);
        return KDB_ERROR_LOCKED;
    }
    SetBusy(true);
    return InternalLoad(type, callbacks);
}

KDbError Database::Save(IOCallback* callbacks) {
    DbLock lock;
    if (IsBusy()) {
        KDB_FAIL("%s", kBusy);
        return KDB_ERROR_LOCKED;
    }
    SetBusy(true);
    return InternalSave(callbacks);
}

// Runs with the busy flag already set, by Load or by StartAsyncOperation, and clears it on its
// single way out. Null callbacks therefore do not return early: result stays KDB_ERROR_BADARG and
// control still reaches SetBusy(false).
KDbError Database::InternalLoad(LoadType type, IOCallback* callbacks) {
    KDB_ASSERT(ValidLoadType(type), "KDbLoad: Invalid eLoadType parameter");
    KDB_ASSERT(callbacks != nullptr, "KDbLoad: pCallbacks param is NULL");
    KDbError result = KDB_ERROR_BADARG;
    if (callbacks != nullptr) result = IOLoad(nullptr, type, callbacks);
    SetBusy(false);
    return result;
}

KDbError Database::InternalSave(IOCallback* callbacks) {
    KDB_ASSERT(callbacks != nullptr, "KDbSave: pCallbacks param is NULL");
    KDbError result = KDB_ERROR_BADARG;
    if (callbacks != nullptr) result = IO::SaveDatabase(this, callbacks);
    SetBusy(false);
    return result;
}

// A table load tests the busy flag but does not set it; the DbLock held through IOLoad covers the
// work.
KDbError Database::LoadTableFromFile(uint32_t tableRef, LoadType type, IOCallback* callbacks) {
    DbLock lock;
    KDB_ASSERT(ValidLoadType(type), "KDbTblLoad: Invalid eLoadType parameter");
    KDB_ASSERT(tableRef != INVALIDTABLEREF, "KDbTblLoad: Invalid table reference");
    KDB_ASSERT(callbacks != nullptr, "KDbTblLoad: pCallbacks param is NULL");
    if (callbacks == nullptr) return KDB_ERROR_BADARG;
    if (IsBusy()) {
        KDB_FAIL("%s", kBusy);
        return KDB_ERROR_LOCKED;
    }
    // IOLoad takes a list ended by INVALIDTABLEREF, so table 7 becomes {7, INVALIDTABLEREF}.
    const uint32_t list[2] = {tableRef, INVALIDTABLEREF};
    return IOLoad(list, type, callbacks);
}

KDbError Database::LoadMultipleTablesFromFile(const uint32_t* tableRefs, LoadType type, IOCallback* callbacks) {
    DbLock lock;
    KDB_ASSERT(ValidLoadType(type), "KDbTblLoadMulti: Invalid eLoadType parameter");
    KDB_ASSERT(tableRefs != nullptr, "KDbTblLoadMulti: No table reference list provided");
    KDB_ASSERT(tableRefs == nullptr || tableRefs[0] != INVALIDTABLEREF, "KDbTblLoadMulti: No table references in list");
    KDB_ASSERT(callbacks != nullptr, "KDbTblLoadMulti: pCallbacks param is NULL");
    if (callbacks == nullptr || tableRefs == nullptr) return KDB_ERROR_BADARG;
    if (IsBusy()) {
        KDB_FAIL("%s", kBusy);
        return KDB_ERROR_LOCKED;
    }
    return IOLoad(tableRefs, type, callbacks);
}

// The caller fills in mLoadType, mCallbacks and mCompletion beforehand and keeps the request alive
// until the worker is done with it, because the thread works on this same object. The outcome is
// read from mStatus and mResult.
void Database::LoadAsync(AsyncIoRequest* request) {
    DbLock lock;
    request->mDatabase = this;
    request->mStatus = AsyncIoRequest::kQueued;
    request->mResult = KDB_ERROR_NONE;
    request->mIsLoad = 1;
    StartAsyncOperation(request);
}

void Database::SaveAsync(AsyncIoRequest* request) {
    DbLock lock;
    request->mDatabase = this;
    request->mStatus = AsyncIoRequest::kQueued;
    request->mResult = KDB_ERROR_NONE;
    request->mIsLoad = 0;
    StartAsyncOperation(request);
}

// A refusal here is reported through mResult and mStatus alone; mCompletion is called from
// AsyncWorker and nowhere else.
void Database::StartAsyncOperation(AsyncIoRequest* request) {
    Database* database = request->mDatabase;
    if (database->mRef == 0xFFFFFFFFu) {
        request->mResult = KDB_ERROR_DBNOTFOUND;
        request->mStatus = AsyncIoRequest::kFailed;
        return;
    }
    if (database->IsBusy()) {
        request->mResult = KDB_ERROR_LOCKED;
        request->mStatus = AsyncIoRequest::kFailed;
        return;
    }
    // The flag is set before the thread exists, so no other operation can claim the database
    // between this call and the worker's start.
    database->SetBusy(true);
    Vy::Thread::Thread thread;
    const Vy::Thread::ThreadId id =
        thread.Start([](void* context) -> int32_t { return AsyncWorker(context); }, request, nullptr,
                     Vy::Thread::GetThreadRunWrapper());
    // No worker will run InternalLoad or InternalSave to clear the flag, so it is cleared here.
    if (id == 0) {
        database->SetBusy(false);
        request->mResult = KDB_ERROR_NOMEMORY;
        request->mStatus = AsyncIoRequest::kFailed;
    }
}

int Database::AsyncWorker(void* context) {
    auto* request = static_cast<AsyncIoRequest*>(context);
    DbLock lock;
    request->mStatus = AsyncIoRequest::kRunning;
    request->mResult = request->mIsLoad ? request->mDatabase->InternalLoad(request->mLoadType, request->mCallbacks)
                                        : request->mDatabase->InternalSave(request->mCallbacks);
    request->mStatus = request->mResult == KDB_ERROR_NONE ? AsyncIoRequest::kSucceeded : AsyncIoRequest::kFailed;
    // The final status is written before the callback, so the callback can read it. It runs with
    // the worker's DbLock still held.
    if (request->mCompletion != nullptr) request->mCompletion();
    return 0;
}

}  // namespace Vy::Kodb
