#include "kivaux/qv45/independent/qv_package_factory.h"

#include <atomic>
#include <cstring>

#include "engine/filesys/async_op.h"
#include "engine/filesys/queries.h"
#include "engine/stdc/string_functions.h"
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

using qv::core::filesys::AsyncOp;

// One package load from open to close.
struct QvAsyncLoad {
    uint64_t size = 0;
    uint8_t* buffer = nullptr;
    IAssetPackageLoadedCallback* callback = nullptr;
    AsyncOp* open = nullptr;
    AsyncOp* read = nullptr;
    AsyncOp* close = nullptr;
    char path[KIVAUX_MAX_BASE_FILENAME_LEN + 1] = {};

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
};

void Yield1ms() { Vy::Thread::Sleep(1); }

void QvAsyncLoad::OnOpened(AsyncOp* op) {
    auto* load = static_cast<QvAsyncLoad*>(op->GetUserData());
    if (op->GetStatus() != AsyncOp::OPSTATUS_COMPLETE) {
        load->callback->OnAssetPacakgeLoadComplete(nullptr, -1);
        CoreDelete(load);
        sLoadsInFlight.fetch_sub(1);
        return;
    }
    qv::core::filesys::Handle* handle = op->GetResultHandle();
    load->size = qv::core::filesys::GetSize(handle);
    Vy::Allocator::ICoreAllocator* allocator = Core::GetAllocator(16);
    load->buffer = allocator != nullptr && load->size > 0
                       ? static_cast<uint8_t*>(allocator->Alloc(static_cast<size_t>(load->size), load->path, 0, 16))
                       : nullptr;
    if (load->buffer == nullptr) {
        load->callback->OnAssetPacakgeLoadComplete(nullptr, -1);
        load->Close(handle);
        return;
    }
    load->read->Read(handle, load->buffer, 0, load->size, OnRead, load, 0);
    Yield1ms();
}

void QvAsyncLoad::OnRead(AsyncOp* op) {
    auto* load = static_cast<QvAsyncLoad*>(op->GetUserData());
    QvPackage* package = nullptr;
    if (op->GetStatus() == AsyncOp::OPSTATUS_COMPLETE && op->GetResultSize() == load->size)
        package = CoreNew<QvPackage>("QvPackage", load->buffer, load->size);
    if (package == nullptr) {
        // No package takes the buffer over.
        if (Vy::Allocator::ICoreAllocator* allocator = Core::GetAllocator(16)) allocator->Free(load->buffer, 0);
        load->callback->OnAssetPacakgeLoadComplete(nullptr, -1);
    } else {
        load->callback->OnAssetPacakgeLoadComplete(package, 0);
    }
    load->buffer = nullptr;
    load->Close(op->GetResultHandle());
}

void QvAsyncLoad::Close(qv::core::filesys::Handle* handle) {
    close->Close(handle, OnClosed, this, 0);
    Yield1ms();
}

void QvAsyncLoad::OnClosed(AsyncOp* op) {
    CoreDelete(static_cast<QvAsyncLoad*>(op->GetUserData()));
    sLoadsInFlight.fetch_sub(1);
}

}  // namespace

QvPackageFactoryCommon::QvPackageFactoryCommon() : mszBaseDir(sBaseDir) {
    mszBaseDir[0] = '\0';
    QvAsyncLoadManager::AddRef();
}

QvPackageFactoryCommon::QvPackageFactoryCommon(bool createIdGenerator) : QvPackageFactoryCommon() {
    if (createIdGenerator) QvArenaIdGenerator::CreateInstance();
}

QvPackageFactoryCommon::~QvPackageFactoryCommon() {
    WaitForLoads();
    QvAsyncLoadManager::Release();
    QvArenaIdGenerator::DestroyInstance();
}

void QvPackageFactoryCommon::WaitForLoads() {
    while (sLoadsInFlight.load() > 0) Vy::Thread::Sleep(1);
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
    load->open->Open(load->path, 32, QvAsyncLoad::OnOpened, load, 0);
    Yield1ms();
}

}  // namespace Vy::kivaux::runtime
