#include "kivaux/qv45/independent/qv_package_factory.h"

#include <atomic>
#include <cstring>

#include "engine/filesys/async_op.h"
#include "engine/filesys/queries.h"
#include "engine/stdc/string_functions.h"
#include "engine/thread/sync/mutex.h"
#include "engine/thread/thread.h"
#include "kivaux/core/core.h"
#include "kivaux/core/core_memory.h"
#include "kivaux/qv45/independent/qv_arena_id_generator.h"
#include "kivaux/qv45/independent/qv_async_load_manager.h"
#include "kivaux/qv45/independent/qv_package.h"
#include "kivaux/qv45/independent/qv_report.h"

namespace Vy::kivaux::runtime {

namespace {

char sBaseDir[KIVAUX_MAX_BASE_DIR_LEN];
// Loads between CreatePackage and the end of their close: a factory going
// away waits for them, since their records and operations are the pool's.
std::atomic<int> sLoadsInFlight{0};
// Loads numbered up to sAbandonedUpTo were given up by a factory that went
// away (they end without calling back); sPoolReleasesOwed counts the pool
// references those factories left behind, dropped by the first wait that
// finds no load running (on its caller's thread: a completion must never
// destroy the pool its own operation belongs to).
std::atomic<uint32_t> sLoadNumber{0};
std::atomic<uint32_t> sAbandonedUpTo{0};
std::atomic<int> sPoolReleasesOwed{0};

// Held while a load decides to call its caller back and while loads are
// cut off or given up, so that each caller is called once at most and never
// after a cut-off. No callback runs under it: a callback releases movie
// files (the runtime's file-list lock), and a load may start, and fail at
// once, on a thread that holds other locks.
Vy::Thread::Mutex& DeliveryMutex() {
    static Vy::Thread::Mutex mutex;
    return mutex;
}

// Guards the list of loads in flight; nothing else is taken under it.
Vy::Thread::Mutex& ListMutex() {
    static Vy::Thread::Mutex mutex;
    return mutex;
}

using qv::core::filesys::AsyncOp;

// One package load from open to close.
struct QvAsyncLoad {
    uint32_t number = 0;
    uint64_t size = 0;
    uint8_t* buffer = nullptr;
    IAssetPackageLoadedCallback* callback = nullptr;
    AsyncOp* open = nullptr;
    AsyncOp* read = nullptr;
    AsyncOp* close = nullptr;
    char path[KIVAUX_MAX_BASE_FILENAME_LEN + 1] = {};
    // Set once the caller was called back (or cut off), under DeliveryMutex.
    std::atomic<bool> reported{false};
    // The thread calling the caller back, while it does (under
    // DeliveryMutex): a cut-off waits for it to return.
    Vy::Thread::ThreadId deliverer = Vy::Thread::kThreadIdInvalid;
    // The list of loads in flight, under ListMutex.
    QvAsyncLoad* previous = nullptr;
    QvAsyncLoad* next = nullptr;

    ~QvAsyncLoad() {
        if (QvAsyncLoadManager* pool = QvAsyncLoadManager::GetInstance()) {
            pool->ReturnAsyncOp(open);
            pool->ReturnAsyncOp(read);
            pool->ReturnAsyncOp(close);
        }
    }

    static void OnOpened(AsyncOp* op);
    static void OnRead(AsyncOp* op);
    static void OnClosed(AsyncOp* op);
    void Close(qv::core::filesys::Handle* handle);
    bool Abandoned() const { return number <= sAbandonedUpTo.load(); }
    // Whether the caller still waits for this load.
    bool Wanted() const { return !Abandoned() && !reported.load(); }
    // Calls the caller back once, unless the load was given up; a package
    // nobody takes is released.
    void Report(IAssetPackage* package, int32_t result);
    // Frees the record and counts the load as ended.
    void End();
};

QvAsyncLoad* sInFlight = nullptr;  // under ListMutex

void QvAsyncLoad::Report(IAssetPackage* package, int32_t result) {
    bool deliver = false;
    {
        Vy::Thread::ScopedLock lock(DeliveryMutex());
        deliver = Wanted();
        if (deliver) {
            reported.store(true);
            deliverer = Vy::Thread::GetThreadId();
        }
    }
    if (!deliver) {
        if (package != nullptr) package->Release();
        return;
    }
    callback->OnAssetPacakgeLoadComplete(package, result);
    Vy::Thread::ScopedLock lock(DeliveryMutex());
    deliverer = Vy::Thread::kThreadIdInvalid;
}

// The callback of the first load up to `last` whose caller still waits,
// marked as reported so that the load never calls it; null when none.
IAssetPackageLoadedCallback* CutOne(uint32_t last) {
    Vy::Thread::ScopedLock lock(DeliveryMutex());
    Vy::Thread::ScopedLock list(ListMutex());
    for (QvAsyncLoad* load = sInFlight; load != nullptr; load = load->next) {
        if (load->number > last || !load->Wanted()) continue;
        load->reported.store(true);
        return load->callback;
    }
    return nullptr;
}

// Whether a load up to `last` is calling its caller back on another thread.
bool DeliveringElsewhere(uint32_t last) {
    const Vy::Thread::ThreadId self = Vy::Thread::GetThreadId();
    Vy::Thread::ScopedLock lock(DeliveryMutex());
    Vy::Thread::ScopedLock list(ListMutex());
    for (QvAsyncLoad* load = sInFlight; load != nullptr; load = load->next) {
        if (load->number <= last && load->deliverer != Vy::Thread::kThreadIdInvalid && load->deliverer != self)
            return true;
    }
    return false;
}

// Gives up the loads up to `last`: none of them starts calling back from
// here on, and none still does on another thread when this returns. A
// callback on this thread is the caller's own (waiting for it would never
// end), and a load stuck in the file system is not waited for: only calls
// already under way are.
void GiveUp(uint32_t last) {
    {
        Vy::Thread::ScopedLock lock(DeliveryMutex());
        if (sAbandonedUpTo.load() < last) sAbandonedUpTo.store(last);
    }
    while (DeliveringElsewhere(last)) Vy::Thread::Sleep(1);
}

void QvAsyncLoad::End() {
    {
        Vy::Thread::ScopedLock lock(ListMutex());
        (previous != nullptr ? previous->next : sInFlight) = next;
        if (next != nullptr) next->previous = previous;
    }
    CoreDelete(this);
    sLoadsInFlight.fetch_sub(1);
}

void ReleaseOwedPools() {
    for (int owed = sPoolReleasesOwed.exchange(0); owed > 0; --owed) QvAsyncLoadManager::Release();
}

void Yield1ms() { Vy::Thread::Sleep(1); }

void QvAsyncLoad::OnOpened(AsyncOp* op) {
    auto* load = static_cast<QvAsyncLoad*>(op->GetUserData());
    if (op->GetStatus() != AsyncOp::OPSTATUS_COMPLETE) {
        load->Report(nullptr, -1);
        load->End();
        return;
    }
    if (!load->Wanted()) {
        load->Close(op->GetResultHandle());
        return;
    }
    qv::core::filesys::Handle* handle = op->GetResultHandle();
    load->size = qv::core::filesys::GetSize(handle);
    Vy::Allocator::ICoreAllocator* allocator = Core::GetAllocator(16);
    load->buffer = allocator != nullptr && load->size > 0
                       ? static_cast<uint8_t*>(allocator->Alloc(static_cast<size_t>(load->size), load->path, 0, 16))
                       : nullptr;
    if (load->buffer == nullptr) {
        load->Report(nullptr, -1);
        load->Close(handle);
        return;
    }
    load->read->Read(handle, load->buffer, 0, load->size, OnRead, load, 0);
    Yield1ms();
}

void QvAsyncLoad::OnRead(AsyncOp* op) {
    auto* load = static_cast<QvAsyncLoad*>(op->GetUserData());
    QvPackage* package = nullptr;
    if (load->Wanted() && op->GetStatus() == AsyncOp::OPSTATUS_COMPLETE && op->GetResultSize() == load->size)
        package = CoreNew<QvPackage>("QvPackage", load->buffer, load->size);
    if (package == nullptr) {
        // No package takes the buffer over.
        if (Vy::Allocator::ICoreAllocator* allocator = Core::GetAllocator(16)) allocator->Free(load->buffer, 0);
        load->Report(nullptr, -1);
    } else {
        load->Report(package, 0);
    }
    load->buffer = nullptr;
    load->Close(op->GetResultHandle());
}

void QvAsyncLoad::Close(qv::core::filesys::Handle* handle) {
    close->Close(handle, OnClosed, this, 0);
    Yield1ms();
}

void QvAsyncLoad::OnClosed(AsyncOp* op) { static_cast<QvAsyncLoad*>(op->GetUserData())->End(); }

}  // namespace

QvPackageFactoryCommon::QvPackageFactoryCommon() : mszBaseDir(sBaseDir) {
    mszBaseDir[0] = '\0';
    QvAsyncLoadManager::AddRef();
}

QvPackageFactoryCommon::QvPackageFactoryCommon(bool createIdGenerator) : QvPackageFactoryCommon() {
    if (createIdGenerator) QvArenaIdGenerator::CreateInstance();
}

QvPackageFactoryCommon::~QvPackageFactoryCommon() {
    // Loads already given up (cut off at a stop) are not waited for again.
    const bool givenUp = sAbandonedUpTo.load() == sLoadNumber.load();
    if (givenUp ? LoadsEnded() : WaitForLoads()) {
        QvAsyncLoadManager::Release();
    } else {
        // The loads still running keep their operations, and none of them
        // calls back; the pool goes at a later wait that finds none running.
        GiveUp(sLoadNumber.load());
        sPoolReleasesOwed.fetch_add(1);
    }
    QvArenaIdGenerator::DestroyInstance();
}

bool QvPackageFactoryCommon::LoadsEnded() {
    if (sLoadsInFlight.load() > 0) return false;
    // Destroying the pool waits for a completion still running on its
    // operations (their destructor does), which only a caller's thread may.
    ReleaseOwedPools();
    return true;
}

bool QvPackageFactoryCommon::WaitQuietly(uint32_t maxMs) {
    for (uint32_t waited = 0; !LoadsEnded(); ++waited) {
        if (waited >= maxMs) return false;
        Vy::Thread::Sleep(1);
    }
    return true;
}

bool QvPackageFactoryCommon::WaitForLoads(uint32_t maxMs) {
    if (WaitQuietly(maxMs)) return true;
    QVAUX_CHECK(false, "QvPackageFactoryCommon::WaitForLoads: package loads did not end",
                "%d package loads still running after %u ms; going on without them", sLoadsInFlight.load(), maxMs);
    return false;
}

int32_t QvPackageFactoryCommon::EndLoads(uint32_t maxMs) {
    if (WaitQuietly(maxMs)) return 0;
    // Loads a callback starts meanwhile are not cut off.
    const uint32_t last = sLoadNumber.load();
    int32_t cut = 0;
    while (IAssetPackageLoadedCallback* callback = CutOne(last)) {
        ++cut;
        callback->OnAssetPacakgeLoadComplete(nullptr, -1);
    }
    // Given up: they end without calling back, and a factory going away
    // does not wait for them.
    GiveUp(last);
    return cut;
}

void QvPackageFactoryCommon::AddSearchPath(const char* path) { SetPackageSearchPath(mszBaseDir, path); }

void QvPackageFactoryCommon::ClearSearchPath() { mszBaseDir[0] = '\0'; }

char* QvPackageFactoryCommon::GetFullyQualifiedPath(const char* name) const {
    return AllocPackagePath(mszBaseDir, name, "QvAssetPackageFactorySegmented:filename");
}

void QvPackageFactoryCommon::CreatePackage(const char* name, IAssetPackageLoadedCallback* callback) {
    if (callback == nullptr) return;
    char* path = GetFullyQualifiedPath(name);
    QvAsyncLoadManager* pool = QvAsyncLoadManager::GetInstance();
    QvAsyncLoad* load = path != nullptr && pool != nullptr ? CoreNew<QvAsyncLoad>("AsyncLoad") : nullptr;
    if (load != nullptr) {
        load->callback = callback;
        load->open = pool->GetAsyncOp();
        load->read = pool->GetAsyncOp();
        load->close = pool->GetAsyncOp();
        std::memcpy(load->path, path, std::strlen(path) + 1);
    }
    CoreFree(path);
    if (load == nullptr || load->open == nullptr || load->read == nullptr || load->close == nullptr) {
        CoreDelete(load);
        callback->OnAssetPacakgeLoadComplete(nullptr, -1);
        return;
    }
    sLoadsInFlight.fetch_add(1);
    {
        Vy::Thread::ScopedLock lock(ListMutex());
        load->number = sLoadNumber.fetch_add(1) + 1;
        load->next = sInFlight;
        if (sInFlight != nullptr) sInFlight->previous = load;
        sInFlight = load;
    }
    load->open->Open(load->path, 32, QvAsyncLoad::OnOpened, load, 0);
    Yield1ms();
}

}  // namespace Vy::kivaux::runtime
