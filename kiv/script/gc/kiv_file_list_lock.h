// The lock of the movie file list: every release of a file reference and
// every walk of the list take it, so the release that destroys a file and
// the loader's walks never interleave. Recursive (a release inside a walk
// takes it again) and waits without limit.
//
// Nothing calls out of the runtime under it: no host function (the
// assertion and print hooks aside, which only report), no listener of the
// loader, no destruction of a file (which gives the movie back to the
// host). The host takes locks of its own in those calls and may take this
// one while it holds them (it releases files from threads of its own):
// holding this lock across a call would order it against locks the
// runtime cannot see. Walks collect under the lock what they must tell and
// tell it after; work that arises under the lock goes to
// KivFileListRunUnlocked.
#pragma once

void KivFileListLock();
// The calling thread's outermost unlock runs the work deferred meanwhile.
void KivFileListUnlock();
// Whether the calling thread holds the lock.
bool KivFileListHeld();

// One piece of deferred work, kept by its owner until it ran.
struct KivFileListWork {
    void (*run)(void* argument) = nullptr;
    void* argument = nullptr;
    KivFileListWork* next = nullptr;  // the deferring thread's queue
};
// Runs `work` once the calling thread holds the lock no more: at once, or
// at its outermost unlock; what one thread defers runs in that order.
void KivFileListRunUnlocked(KivFileListWork* work);

class KivFileListScopedLock {
  public:
    KivFileListScopedLock() { KivFileListLock(); }
    ~KivFileListScopedLock() { KivFileListUnlock(); }
    KivFileListScopedLock(const KivFileListScopedLock&) = delete;
    KivFileListScopedLock& operator=(const KivFileListScopedLock&) = delete;
};
