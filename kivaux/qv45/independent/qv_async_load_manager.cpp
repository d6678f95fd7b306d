#include "kivaux/qv45/independent/qv_async_load_manager.h"

#include <new>

#include "engine/filesys/async_op.h"
#include "engine/filesys/manager.h"
#include "kivaux/core/core_memory.h"

namespace Vy::kivaux::runtime {

namespace {
QvAsyncLoadManager* sInstance = nullptr;
int sRefCount = 0;

void DestroyOp(qv::core::filesys::AsyncOp* op) {
    op->~AsyncOp();
    qv::core::filesys::Manager::Free(op);
}
}  // namespace

void QvAsyncLoadManager::AddRef() {
    if (sRefCount++ == 0) sInstance = CoreNew<QvAsyncLoadManager>("QvAsyncLoadManager");
}

void QvAsyncLoadManager::Release() {
    if (sRefCount <= 0) return;
    if (--sRefCount == 0) {
        CoreDelete(sInstance);
        sInstance = nullptr;
    }
}

QvAsyncLoadManager* QvAsyncLoadManager::GetInstance() { return sInstance; }
int QvAsyncLoadManager::GetRefCount() { return sRefCount; }

QvAsyncLoadManager::~QvAsyncLoadManager() {
    qv::core::filesys::AsyncOp* op = nullptr;
    {
        Vy::Thread::ScopedLock lock(mMutex);
        op = mpHead;
        mpHead = nullptr;
    }
    // An operation's destructor waits for its completion, which may still
    // run (and return operations here): not under the mutex.
    while (op != nullptr) {
        qv::core::filesys::AsyncOp* next = op->mpNext;
        DestroyOp(op);
        op = next;
    }
}

qv::core::filesys::AsyncOp* QvAsyncLoadManager::GetAsyncOp() {
    {
        Vy::Thread::ScopedLock lock(mMutex);
        if (mpHead != nullptr) {
            qv::core::filesys::AsyncOp* op = mpHead;
            mpHead = op->mpNext;
            op->mpNext = nullptr;
            return op;
        }
    }
    void* block = qv::core::filesys::Manager::Allocate(sizeof(qv::core::filesys::AsyncOp));
    return block != nullptr ? new (block) qv::core::filesys::AsyncOp() : nullptr;
}

void QvAsyncLoadManager::ReturnAsyncOp(qv::core::filesys::AsyncOp* op) {
    if (op == nullptr) return;
    Vy::Thread::ScopedLock lock(mMutex);
    op->mpNext = mpHead;
    mpHead = op;
}

int QvAsyncLoadManager::GetPooledCount() {
    Vy::Thread::ScopedLock lock(mMutex);
    int n = 0;
    for (qv::core::filesys::AsyncOp* op = mpHead; op != nullptr; op = op->mpNext) ++n;
    return n;
}

}  // namespace Vy::kivaux::runtime
