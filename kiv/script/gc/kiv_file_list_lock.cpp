// The file-list mutex: one per process, made on first use.
#include "kiv/script/gc/kiv_file_list_lock.h"

#include "engine/thread/sync/mutex.h"

namespace {

Vy::Thread::Mutex& FileListMutex() {
    static Vy::Thread::Mutex mutex;
    return mutex;
}

}  // namespace

void KivFileListLock() { FileListMutex().Lock(Vy::Thread::kTimeoutNone); }
void KivFileListUnlock() { FileListMutex().Unlock(); }
