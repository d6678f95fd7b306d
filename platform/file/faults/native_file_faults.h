// Failures of the host file calls planted on purpose, a test tool: the code
// above them can be shown to report a failing disk rather than lose data.
// Tests link it; the library never does (it reaches the file calls through
// their interposer, native_file_interposer.h, which it installs on the
// first arming). Armed, one kind of call starts failing at the
// countdown-th call of that kind and keeps failing (a disk that went bad
// stays bad) until disarmed.
#pragma once

#include <cstdint>

namespace platform {

enum class NativeFileFault {
    kNone,
    kShortRead,    // a read moves half of what was asked, then reports the end of
                   // the file
    kReadError,    // a read fails with EIO, nothing moved
    kShortWrite,   // a write moves half of what was asked, then the disk is full
                   // (ENOSPC)
    kNoSpace,      // a write fails with ENOSPC, nothing moved
    kWriteError,   // a write fails with EIO, nothing moved
    kVanish,       // a file opened for reading is deleted at once; reads on it fail
                   // with ESTALE
    kFlushError,   // flushing a file to the disk fails with EIO
    kCloseError,   // closing a file opened for writing reports EIO (the descriptor is let go
                   // all the same)
    kRenameError,  // renaming a file, or replacing one by another, fails with EIO
    kDirectorySyncError,  // syncing the directory that a rename wrote to fails with EIO
};

// Arms `fault`: the `countdown`-th matching call (1 = the next one) and every
// later one fails, or only `failures` calls when not 0 (a passing fault).
// Replaces any fault armed before.
void ArmNativeFileFault(NativeFileFault fault, uint32_t countdown = 1, uint32_t failures = 0);
void DisarmNativeFileFault();
// How many calls the armed fault has failed so far.
uint32_t NativeFileFaultHits();

// Arms a fault for a scope.
class ScopedNativeFileFault {
  public:
    explicit ScopedNativeFileFault(NativeFileFault fault, uint32_t countdown = 1, uint32_t failures = 0) {
        ArmNativeFileFault(fault, countdown, failures);
    }
    ~ScopedNativeFileFault() { DisarmNativeFileFault(); }
    ScopedNativeFileFault(const ScopedNativeFileFault&) = delete;
    ScopedNativeFileFault& operator=(const ScopedNativeFileFault&) = delete;
};

}  // namespace platform
