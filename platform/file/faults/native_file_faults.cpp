// The armed fault is shared by every thread: the file system's worker thread
// does the transfers a test starts on its own thread.
#include "platform/file/faults/native_file_faults.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <vector>

#include "platform/file/native_file_interposer.h"

namespace platform {
namespace {

// Plants one failure at a time in the host file calls: arming stores the fault and its counters,
// and the interposer's callbacks ask Take whether the current call is to fail and how. gLock
// guards the fault and its counters, with gArmed as an early test outside the lock. The vanished
// descriptor and the list of writing descriptors follow the open files instead, so disarming
// leaves them alone.
std::atomic<bool> gArmed{false};
std::mutex gLock;
NativeFileFault gFault = NativeFileFault::kNone;
uint32_t gCountdown = 0;
uint32_t gHits = 0;
uint32_t gFailures = 0;  // 0: keeps failing
std::atomic<int> gVanished{-1};

// Where a fault strikes: a vanish at the open for reading, the others at a
// call of their site.
enum class Strike { kOpenForRead, kCall };

bool StrikesAt(NativeFileFault fault, Strike strike, NativeFileSite site) {
    switch (fault) {
        case NativeFileFault::kNone: return false;
        case NativeFileFault::kVanish: return strike == Strike::kOpenForRead;
        case NativeFileFault::kShortRead:
        case NativeFileFault::kReadError: return strike == Strike::kCall && site == NativeFileSite::kRead;
        case NativeFileFault::kFlushError: return strike == Strike::kCall && site == NativeFileSite::kFlush;
        case NativeFileFault::kCloseError: return strike == Strike::kCall && site == NativeFileSite::kClose;
        case NativeFileFault::kRenameError: return strike == Strike::kCall && site == NativeFileSite::kRename;
        case NativeFileFault::kDirectorySyncError:
            return strike == Strike::kCall && site == NativeFileSite::kSyncDirectory;
        // The write faults kShortWrite, kNoSpace and kWriteError end up here; a new fault without
        // its own case would strike writes too.
        default: return strike == Strike::kCall && site == NativeFileSite::kWrite;
    }
}

NativeFileDetour DetourOf(NativeFileFault fault) {
    NativeFileDetour detour;
    switch (fault) {
        case NativeFileFault::kShortRead: detour.half = true; break;
        case NativeFileFault::kShortWrite:
            detour.half = true;
            detour.shortError = ENOSPC;
            break;
        case NativeFileFault::kNoSpace: detour.error = ENOSPC; break;
        case NativeFileFault::kVanish: detour.error = ESTALE; break;
        default: detour.error = EIO; break;
    }
    return detour;
}

// Counts down to the armed fault: true, with what the call does instead,
// when this call is one it fails.
bool Take(Strike strike, NativeFileSite site, NativeFileDetour* detour) {
    // Spares unarmed calls the mutex. A thread that passes this test just before the fault is
    // disarmed still finds kNone under the lock.
    if (!gArmed.load(std::memory_order_acquire)) return false;
    std::lock_guard<std::mutex> hold(gLock);
    if (!StrikesAt(gFault, strike, site)) return false;
    // With a countdown of 3, two matching calls lower it to 1 and pass, and the third fails. It
    // then stays at 1, so later calls fail too; with a limit of 2 failures, the fourth call is the
    // last to fail.
    if (gCountdown > 1) {
        --gCountdown;
        return false;
    }
    ++gHits;
    *detour = DetourOf(gFault);
    if (gFailures != 0 && gHits >= gFailures) {
        gFault = NativeFileFault::kNone;
        gArmed.store(false, std::memory_order_release);
    }
    return true;
}

// Descriptors opened for writing: only their closes can lose bytes, so only
// they count for a close fault.
std::mutex gWritingLock;
std::vector<int> gWriting;

bool IsWriting(int file) {
    std::lock_guard<std::mutex> hold(gWritingLock);
    return std::find(gWriting.begin(), gWriting.end(), file) != gWriting.end();
}

class FaultPlanter final : public NativeFileInterposer {
  public:
    void Opened(int file, const char* path, bool write) override {
        if (write) {
            std::lock_guard<std::mutex> hold(gWritingLock);
            gWriting.push_back(file);
            return;
        }
        NativeFileDetour vanish;
        if (!Take(Strike::kOpenForRead, NativeFileSite::kRead, &vanish)) return;
        // The open descriptor stays readable after the unlink, so its number is kept for Before to
        // fail the reads.
        unlink(path);
        gVanished.store(file);
    }
    NativeFileDetour Before(NativeFileSite site, int file) override {
        // Holds even after the fault is used up or disarmed, until the descriptor is closed, and
        // adds no hit. The sign test keeps a negative file from matching the -1 that marks none.
        if (site == NativeFileSite::kRead && file >= 0 && gVanished.load() == file)
            return DetourOf(NativeFileFault::kVanish);
        if (site == NativeFileSite::kClose && !IsWriting(file)) return {};
        NativeFileDetour detour;
        Take(Strike::kCall, site, &detour);
        return detour;
    }
    void Closing(int file) override {
        // A failed exchange overwrites its first argument, hence the copy: the erase below still
        // needs the real number.
        int expected = file;
        gVanished.compare_exchange_strong(expected, -1);
        std::lock_guard<std::mutex> hold(gWritingLock);
        gWriting.erase(std::remove(gWriting.begin(), gWriting.end(), file), gWriting.end());
    }
};

FaultPlanter gPlanter;

}  // namespace

// Installs the planter even for kNone. Writing descriptors are recorded only while it is
// installed, so for a close fault the file must be opened after the first arming.
void ArmNativeFileFault(NativeFileFault fault, uint32_t countdown, uint32_t failures) {
    SetNativeFileInterposer(&gPlanter);
    std::lock_guard<std::mutex> hold(gLock);
    gFault = fault;
    gCountdown = countdown == 0 ? 1 : countdown;
    gHits = 0;
    gFailures = failures;
    gArmed.store(fault != NativeFileFault::kNone, std::memory_order_release);
}

// Arming sets the hits back to 0, so they have to be read before this call.
void DisarmNativeFileFault() { ArmNativeFileFault(NativeFileFault::kNone, 1); }

uint32_t NativeFileFaultHits() {
    std::lock_guard<std::mutex> hold(gLock);
    return gHits;
}

}  // namespace platform
