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
    Vy::Thread::ScopedLock lock(mMutex);
    while (mpHead != nullptr) {
        Node* next = mpHead->next;
        DestroyOp(mpHead->op);
        CoreFree(mpHead);
        mpHead = next;
    }
}

qv::core::filesys::AsyncOp* QvAsyncLoadManager::GetAsyncOp() {
    {
        Vy::Thread::ScopedLock lock(mMutex);
        if (mpHead != nullptr) {
            Node* node = mpHead;
            mpHead = node->next;
            qv::core::filesys::AsyncOp* op = node->op;
            CoreFree(node);
            return op;
        }
    }
    void* block = qv::core::filesys::Manager::Allocate(sizeof(qv::core::filesys::AsyncOp));
    return block != nullptr ? new (block) qv::core::filesys::AsyncOp() : nullptr;
}

void QvAsyncLoadManager::ReturnAsyncOp(qv::core::filesys::AsyncOp* op) {
    if (op == nullptr) return;
    auto* node = static_cast<Node*>(CoreAlloc(sizeof(Node), "QvAsyncLoadManager::Node"));
    if (node == nullptr) {
        DestroyOp(op);
        return;
    }
    Vy::Thread::ScopedLock lock(mMutex);
    node->op = op;
    node->next = mpHead;
    mpHead = node;
}

int QvAsyncLoadManager::GetPooledCount() {
    Vy::Thread::ScopedLock lock(mMutex);
    int n = 0;
    for (Node* node = mpHead; node != nullptr; node = node->next) ++n;
    return n;
}

}  // namespace Vy::kivaux::runtime
