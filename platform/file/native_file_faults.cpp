// The armed fault is shared by every thread: the file system's worker thread
// does the transfers a test starts on its own thread.
#include "platform/file/native_file_faults.h"

#include <atomic>
#include <cerrno>
#include <mutex>

namespace platform {
namespace {

// Holds one planned fault and decides, call by call, whether it strikes. ArmNativeFileFault writes
// the plan under gLock and then raises gArmed; Take looks at that flag first, so an unarmed call
// costs one atomic load and no lock, and only then counts down and hands out the action. The
// descriptor in gVanished stands apart from the plan: arming neither sets nor clears it.
std::atomic<bool> gArmed{false};
std::mutex gLock;
NativeFileFault gFault = NativeFileFault::kNone;
uint32_t gCountdown = 0;
uint32_t gHits = 0;
uint32_t gFailures = 0;  // 0: keeps failing
std::atomic<int> gVanished{-1};

using native_fault::Site;

Site SiteOf(NativeFileFault fault) {
    switch (fault) {
        case NativeFileFault::kShortRead:
        case NativeFileFault::kReadError: return Site::kRead;
        case NativeFileFault::kVanish: return Site::kOpenForRead;
        case NativeFileFault::kFlushError: return Site::kFlush;
        case NativeFileFault::kRenameError: return Site::kRename;
        case NativeFileFault::kDirectorySyncError: return Site::kSyncDirectory;
        default: return Site::kWrite;
    }
}

native_fault::Action ActionOf(NativeFileFault fault) {
    native_fault::Action action;
    switch (fault) {
        case NativeFileFault::kShortRead: action.half = true; break;
        case NativeFileFault::kShortWrite:
            action.half = true;
            action.shortError = ENOSPC;
            break;
        case NativeFileFault::kNoSpace: action.error = ENOSPC; break;
        case NativeFileFault::kVanish: action.error = ESTALE; break;
        default: action.error = EIO; break;
    }
    return action;
}

}  // namespace

void ArmNativeFileFault(NativeFileFault fault, uint32_t countdown, uint32_t failures) {
    std::lock_guard<std::mutex> hold(gLock);
    gFault = fault;
    gCountdown = countdown == 0 ? 1 : countdown;
    gHits = 0;
    gFailures = failures;
    gArmed.store(fault != NativeFileFault::kNone, std::memory_order_release);
}

void DisarmNativeFileFault() { ArmNativeFileFault(NativeFileFault::kNone, 1); }

uint32_t NativeFileFaultHits() {
    std::lock_guard<std::mutex> hold(gLock);
    return gHits;
}

namespace native_fault {

Action Take(Site site) {
    if (!gArmed.load(std::memory_order_acquire)) return {};
    std::lock_guard<std::mutex> hold(gLock);
    // The flag was read before the lock was held, so another thread may have used up or disarmed
    // the fault since. The kNone test has to come first, because SiteOf maps kNone to kWrite
    // through its default.
    if (gFault == NativeFileFault::kNone || SiteOf(gFault) != site) return {};
    // Armed with 3, two matching calls pass and the third fails; the count then rests at 1, so
    // later matches fail as well.
    if (gCountdown > 1) {
        --gCountdown;
        return {};
    }
    ++gHits;
    const native_fault::Action action = ActionOf(gFault);
    // With gFailures at 2 the second hit still fails and ends the fault. gHits is kept for reading
    // afterwards, until the next arming.
    if (gFailures != 0 && gHits >= gFailures) {
        gFault = NativeFileFault::kNone;
        gArmed.store(false, std::memory_order_release);
    }
    return action;
}

void MarkVanished(int file) { gVanished.store(file); }

bool IsVanished(int file) { return file >= 0 && gVanished.load() == file; }

void ForgetFile(int file) {
    // The mark is cleared only if it names this descriptor, so forgetting another file leaves it
    // standing.
    int expected = file;
    gVanished.compare_exchange_strong(expected, -1);
}

}  // namespace native_fault
}  // namespace platform
