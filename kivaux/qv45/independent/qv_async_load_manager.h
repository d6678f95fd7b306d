// The pool of file-system operations that the package loaders share: an
// operation taken is the one most recently given back, or a new one. The
// pool lives from the first package factory to the last (a plain count, made
// and dropped on the main thread).
#pragma once

#include "engine/thread/sync/mutex.h"

namespace qv::core::filesys {
class AsyncOp;
}

namespace Vy::kivaux::runtime {

class QvAsyncLoadManager {
  public:
    static void AddRef();
    static void Release();
    static QvAsyncLoadManager* GetInstance();
    static int GetRefCount();

    // Null only when the file system cannot give memory.
    qv::core::filesys::AsyncOp* GetAsyncOp();
    // Only an operation with nothing pending on it.
    void ReturnAsyncOp(qv::core::filesys::AsyncOp* op);
    int GetPooledCount();

    QvAsyncLoadManager() = default;
    ~QvAsyncLoadManager();
    QvAsyncLoadManager(const QvAsyncLoadManager&) = delete;
    QvAsyncLoadManager& operator=(const QvAsyncLoadManager&) = delete;

  private:
    // Pooled operations linked through their device queue link, which an
    // operation given back does not use: returning one needs no memory, so
    // one returned from inside its own completion is never freed under the
    // device that is still finishing it.
    qv::core::filesys::AsyncOp* mpHead = nullptr;
    Vy::Thread::Mutex mMutex;
};

}  // namespace Vy::kivaux::runtime
