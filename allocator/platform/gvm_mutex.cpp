// GVMMutex on Linux: a lock word that waiting threads sleep on with futex
// calls, after a short spin (the critical section's spin count), and the bias
// of a mutex that one thread uses, revoked through the process-wide memory
// barrier of membarrier().
#include "allocator/platform/gvm_mutex.h"

#include <linux/futex.h>
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <new>

namespace Vy::Allocator {

namespace {
constexpr int kGVMMutexSpinCount = 10;
// Spins of a revoker before it sleeps until the bias holder is out.
constexpr int kGVMMutexRevokeSpinCount = 100;

// The lock words are plain 32-bit integers underneath the atomics.
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free);
uint32_t* FutexWord(std::atomic<uint32_t>* word) { return reinterpret_cast<uint32_t*>(word); }

long GVMMembarrier(int command) { return syscall(SYS_membarrier, command, 0u, 0); }

// Registers the process for expedited barriers; false where membarrier is missing or refused.
bool RegisterExpeditedBarrier() {
    const long commands = GVMMembarrier(MEMBARRIER_CMD_QUERY);
    if (commands < 0 || !(commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED)) return false;
    return GVMMembarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0;
}

// Every running thread of the process passes a full memory barrier before this returns.
void ProcessWideBarrier() {
    if (GVMMembarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0) return;
    // A child of fork() may have to register again; the global barrier needs no registration.
    if (RegisterExpeditedBarrier() && GVMMembarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0) return;
    if (GVMMembarrier(MEMBARRIER_CMD_GLOBAL) == 0) return;
    // Without the barrier the bias holder cannot be excluded: stopping is the only safe answer.
    std::abort();
}
}  // namespace

// Also under the thread checker: every hand-over of the mutex between the
// bias holder and another thread passes a release and an acquire (mnBiasHeld
// cleared and seen cleared, the revocation mark stored and seen), which it
// sees; the barrier only decides which of the two looks sees the other's
// store first. So the checker checks the biased path like the shared one.
bool GVMMutexBiasAvailable() {
    // 0 not asked yet, 1 available, 2 not; racing first callers reach the same answer.
    static std::atomic<int> state{0};
    int known = state.load(std::memory_order_relaxed);
    if (known == 0) {
        known = RegisterExpeditedBarrier() ? 1 : 2;
        state.store(known, std::memory_order_relaxed);
    }
    return known == 1;
}

GVMMutex* GVMMutexCreate(void* storage) {
    if (!storage) return nullptr;
    GVMMutex* mutex = new (storage) GVMMutex;
    mutex->mnState.store(0, std::memory_order_relaxed);
    mutex->mnBiasHeld.store(0, std::memory_order_relaxed);
    mutex->mnOwner.store(0, std::memory_order_relaxed);
    mutex->mnBiasOwner.store(GVMMutexBiasAvailable() ? 0 : kGVMMutexBiasRevoked, std::memory_order_relaxed);
    mutex->mnLockCount = 0;
    mutex->mbHeldThroughBias = false;
    return mutex;
}

void GVMMutexDestroy(GVMMutex* mutex) {
    if (mutex) mutex->~GVMMutex();
}

// The slow halves of lock and unlock.
namespace {
void GVMMutexLockContended(GVMMutex* mutex) {
    for (int i = 0; i < kGVMMutexSpinCount; ++i) {
        __builtin_ia32_pause();
        uint32_t expected = 0;
        if (mutex->mnState.load(std::memory_order_relaxed) == 0 &&
            mutex->mnState.compare_exchange_weak(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
            return;
    }
    // Mark the word "held with sleepers" and sleep until it is handed back free.
    while (mutex->mnState.exchange(2, std::memory_order_acquire) != 0)
        syscall(SYS_futex, FutexWord(&mutex->mnState), FUTEX_WAIT_PRIVATE, 2u, nullptr, nullptr, 0);
}

void GVMMutexWakeSleeper(GVMMutex* mutex) {
    syscall(SYS_futex, FutexWord(&mutex->mnState), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

// With the shared lock word just taken: claims a bias nobody holds (true), or revokes another thread's.
bool GVMMutexSettleBias(GVMMutex* mutex, uintptr_t self) {
    // Only a holder of the shared word changes the bias owner.
    const uintptr_t biasOwner = mutex->mnBiasOwner.load(std::memory_order_relaxed);
    if (biasOwner == 0) {
        mutex->mnBiasOwner.store(self, std::memory_order_relaxed);
        return true;
    }
    if (biasOwner == self || biasOwner == kGVMMutexBiasRevoked) return false;
    // Mark the bias revoked, then barrier: from here on the holder's next look at mnBiasOwner sees the
    // mark, and any announcement it made before is visible below. A holder that sees the mark on
    // unlocking (or on locking, as it steps back) wakes this thread after clearing mnBiasHeld.
    mutex->mnBiasOwner.store(kGVMMutexBiasRevoked, std::memory_order_seq_cst);
    ProcessWideBarrier();
    for (int i = 0; i < kGVMMutexRevokeSpinCount; ++i) {
        if (mutex->mnBiasHeld.load(std::memory_order_acquire) == 0) return false;
        __builtin_ia32_pause();
    }
    while (mutex->mnBiasHeld.load(std::memory_order_acquire) != 0)
        syscall(SYS_futex, FutexWord(&mutex->mnBiasHeld), FUTEX_WAIT_PRIVATE, 1u, nullptr, nullptr, 0);
    return false;
}

void GVMMutexWakeRevoker(GVMMutex* mutex) {
    syscall(SYS_futex, FutexWord(&mutex->mnBiasHeld), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}
}  // namespace

void GVMMutexLockSlowly(GVMMutex* mutex, GVMMutexQuickLock quick) {
    if (quick == kGVMMutexQuickLockWakeRevoker) GVMMutexWakeRevoker(mutex);
    uint32_t expected = 0;
    if (!mutex->mnState.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
        GVMMutexLockContended(mutex);
    const uintptr_t self = GVMCurrentThreadTag();
    const bool claimed = mutex->mnBiasOwner.load(std::memory_order_relaxed) != kGVMMutexBiasRevoked &&
                         GVMMutexSettleBias(mutex, self);
    mutex->mnOwner.store(self, std::memory_order_relaxed);
    ++mutex->mnLockCount;
    if (!claimed) {
        mutex->mbHeldThroughBias = false;
        return;
    }
    // The bias is new and nobody can be revoking it while the shared word is held: hold through
    // the bias from now on and hand the word back. A revoker takes the word after this release,
    // so it sees the announcement.
    mutex->mnBiasHeld.store(1, std::memory_order_relaxed);
    mutex->mbHeldThroughBias = true;
    if (mutex->mnState.exchange(0, std::memory_order_release) == 2) GVMMutexWakeSleeper(mutex);
}

void GVMMutexWake(GVMMutex* mutex, GVMMutexWakeKind wake) {
    if (wake == kGVMMutexWakeRevokerNow) {
        GVMMutexWakeRevoker(mutex);
    } else {
        GVMMutexWakeSleeper(mutex);
    }
}

}  // namespace Vy::Allocator
