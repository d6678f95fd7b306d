// The lock of the movie file list: every release of a file reference and
// every walk of the list take it, so the release that destroys a file and
// the loader's walks never interleave. Recursive (a release inside a walk
// takes it again) and waits without limit.
#pragma once

void KivFileListLock();
void KivFileListUnlock();

class KivFileListScopedLock {
  public:
    KivFileListScopedLock() { KivFileListLock(); }
    ~KivFileListScopedLock() { KivFileListUnlock(); }
    KivFileListScopedLock(const KivFileListScopedLock&) = delete;
    KivFileListScopedLock& operator=(const KivFileListScopedLock&) = delete;
};
