// The file-list mutex, one per process made on first use, and each thread's
// queue of work deferred until it lets the mutex go.
#include "kiv/script/gc/kiv_file_list_lock.h"

#include "engine/thread/sync/mutex.h"

namespace {

Vy::Thread::Mutex& FileListMutex() {
    static Vy::Thread::Mutex mutex;
    return mutex;
}

thread_local KivFileListWork* tFirst = nullptr;
thread_local KivFileListWork* tLast = nullptr;
// Set while the queue runs: work that takes and lets go of the lock itself
// leaves what it defers to the run already under way.
thread_local bool tRunning = false;

void RunDeferred() {
    if (tRunning) return;
    tRunning = true;
    while (KivFileListWork* work = tFirst) {
        tFirst = work->next;
        if (tFirst == nullptr) tLast = nullptr;
        work->next = nullptr;
        work->run(work->argument);
    }
    tRunning = false;
}

}  // namespace

void KivFileListLock() { FileListMutex().Lock(Vy::Thread::kTimeoutNone); }

void KivFileListUnlock() {
    if (FileListMutex().Unlock() == 0) RunDeferred();
}

bool KivFileListHeld() { return FileListMutex().IsOwnedByCaller(); }

void KivFileListRunUnlocked(KivFileListWork* work) {
    (tLast != nullptr ? tLast->next : tFirst) = work;
    tLast = work;
    if (!KivFileListHeld()) RunDeferred();
}
