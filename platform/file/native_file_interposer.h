// The one seam of the host file calls: a test may stand between them and the
// disk and have them fail as a failing disk does (the test tool
// platform/file/faults plants such failures). Nothing in the library
// installs one; without one each call pays one atomic load. The interposer
// is called on whichever thread makes the file call (the engine file
// system's worker among them).
#pragma once

namespace platform {

enum class NativeFileSite { kRead, kWrite, kFlush, kClose, kRename, kSyncDirectory };

// What a call does instead of its normal work; nothing changes by default.
struct NativeFileDetour {
    int error = 0;       // fail at once with this error number, nothing moved
    bool half = false;   // move half of the request, then stop
    int shortError = 0;  // the error number left after a half transfer
};

class NativeFileInterposer {
  public:
    virtual ~NativeFileInterposer() = default;
    // A file was opened; `path` is its host path.
    virtual void Opened(int file, const char* path, bool write) = 0;
    // Asked before the call at `site`; `file` is its descriptor, -1 for a
    // call on paths (rename, directory sync).
    virtual NativeFileDetour Before(NativeFileSite site, int file) = 0;
    // The descriptor is about to be closed (after Before(kClose, file),
    // whatever that answered: a failed close lets the descriptor go too).
    virtual void Closing(int file) = 0;
};

// Installs `interposer` (null: none). Set before the calls it is meant for.
void SetNativeFileInterposer(NativeFileInterposer* interposer);

}  // namespace platform
