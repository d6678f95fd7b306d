// A recursive in-process lock kept inside its owner's storage, in place of a
// critical section. The storage is opaque here so that callers include no
// system header; its size is the system mutex's, checked where it is built.
#pragma once

#include <cstddef>

namespace platform {

// Bytes of a pthread mutex on x86-64 glibc (the 32-bit design held a 24-byte
// critical section here); native_lock.cpp asserts the figure.
constexpr size_t kNativeLockSize = 40;

struct alignas(8) NativeLockStorage {
    unsigned char bytes[kNativeLockSize];
};

void InitNativeLock(NativeLockStorage* lock);
void DestroyNativeLock(NativeLockStorage* lock);
void LockNativeLock(NativeLockStorage* lock);
// One attempt; true when the caller now holds the lock.
bool TryLockNativeLock(NativeLockStorage* lock);
void UnlockNativeLock(NativeLockStorage* lock);

}  // namespace platform
