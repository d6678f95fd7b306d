// The engine's memory manager. Blocks carry a 16-byte header whose first
// word is the allocator that made them, which keeps the caller's block
// aligned to 16 bytes.
#include "kodb/engine/memory/memory_manager.h"

#include <atomic>
#include <cstring>

#include "engine/thread/thread.h"
#include "host/engineallocator/engine_allocator.h"
#include "kodb/engine/base/engine_lock.h"
#include "kodb/engine/base/kdb_assert.h"
#include "kodb/engine/base/print.h"

namespace Vy::Kodb {
namespace {

// Marks a cache or slot that belongs to no thread, so comparing it with a running thread's id
// forces a fresh lookup.
constexpr Vy::Thread::ThreadId kNoThread = ~Vy::Thread::ThreadId(0);
constexpr int kHeader = 16;
// Atomic because KDbAlloc and KDbFree read it without taking the DbLock. Only the pointer is
// covered, so the manager must outlive its users.
std::atomic<IMemoryManager*> sEngineMemoryManager{nullptr};

}  // namespace

MemoryManager::MemoryManager(int labelCapacity, unsigned threadCapacity, Vy::Allocator::ICoreAllocator* allocator)
    : mLabelCapacity(labelCapacity),
      mThreadCapacity(int(threadCapacity)),
      mCachedThread(kNoThread),
      mPushThread(kNoThread),
      mCachedAllocator(allocator),
      mDefaultAllocator(allocator) {
    // Both members were initialised from the same argument, so both have to be replaced when it is
    // null.
    if (mDefaultAllocator == nullptr) {
        mDefaultAllocator = GetEngineDefaultAllocator();
        mCachedAllocator = mDefaultAllocator;
    }
    KDB_ASSERT(mDefaultAllocator != nullptr, "No default allocator!");
    if (mDefaultAllocator == nullptr) {
        mLabelCapacity = 0;
        mThreadCapacity = 0;
        return;
    }
    // Both tables come straight from the default allocator, without the block header, and the
    // destructor returns them the same way. A capacity of zero still requests one entry, so a null
    // result always means failure.
    mLabels = static_cast<Label*>(mDefaultAllocator->Alloc(sizeof(Label) * size_t(labelCapacity > 0 ? labelCapacity : 1),
                                                          "MemoryManager::MemoryManager()::Infos", 0));
    mThreadTable = static_cast<ThreadSlot*>(mDefaultAllocator->Alloc(
        sizeof(ThreadSlot) * (threadCapacity > 0 ? threadCapacity : 1), "MemoryManager::MemoryManager()::ThreadAllocTable", 0));
    KDB_ASSERT(mLabels != nullptr && mThreadTable != nullptr, "Not enough memory!");
    // Zero capacities keep the later loops and Push away from a table that is null.
    if (mLabels == nullptr) mLabelCapacity = 0;
    if (mThreadTable == nullptr) mThreadCapacity = 0;
    // The memory arrives raw, and a null allocator is what marks a slot as free.
    for (int i = 0; i < mThreadCapacity; ++i) mThreadTable[i] = {kNoThread, nullptr};
}

MemoryManager::~MemoryManager() {
    KDB_ASSERT(mCurrentPush == 0, "There are still some info pushed on the memory manager.");
    if (mDefaultAllocator != nullptr) {
        if (mLabels != nullptr) mDefaultAllocator->Free(mLabels, 0);
        if (mThreadTable != nullptr) mDefaultAllocator->Free(mThreadTable, 0);
    }
}

// Besides recording the label, a push from a new thread refreshes mCachedAllocator. Alloc uses
// that cached value without looking at the thread, so the label must be pushed before the
// allocation for the thread's own allocator to serve it.
void MemoryManager::Push(uint32_t kind, uint32_t firstRef, uint32_t secondRef) {
    KDB_ASSERT(EngineLock::RunningCount() > 0, "DbManager::sCountRunningThreads>0");
    const Vy::Thread::ThreadId self = Vy::Thread::GetThreadId();
    if (self != mCachedThread) {
        KDB_ASSERT(mCurrentPush == 0, "mCurrentPush == 0");
        GetAllocatorForCurrentThread();
    }
    // The bottom label decides the owning thread; PopMemInfo checks against it.
    if (mCurrentPush == 0) mPushThread = self;
    if (mCurrentPush < mLabelCapacity) {
        mLabels[mCurrentPush] = {kind, firstRef, secondRef};
    } else {
        KDB_FAIL("Info stack is full!");
    }
    // Counted even when the label did not fit, so that pushes and pops stay balanced. With a
    // capacity of 2, a third push stores nothing but raises the count to 3, and its pop brings it
    // back to 2.
    ++mCurrentPush;
}

void MemoryManager::PushMemInfo(MemInfoTable kind, uint32_t dbRef, uint32_t tableRef) { Push(kind, dbRef, tableRef); }
void MemoryManager::PushMemInfo(MemInfoDatabase kind, uint32_t dbRef) { Push(kind, dbRef, 0xFFFFFFFFu); }
void MemoryManager::PushMemInfo(MemInfoGlobal kind) { Push(kind, 0xFFFFFFFFu, 0xFFFFFFFFu); }

void MemoryManager::PopMemInfo() {
    KDB_ASSERT(EngineLock::RunningCount() > 0, "DbManager::sCountRunningThreads>0");
    KDB_ASSERT(mCurrentPush > 0, "No info was stored on the stack!");
    if (mCurrentPush <= 0) return;
    KDB_ASSERT(mPushThread == Vy::Thread::GetThreadId(),
               "memory was allocated in different thread id and is popped from different one.");
    --mCurrentPush;
}

// Asks for 16 bytes more than the caller wants, stores the allocator in front and returns the
// address behind it: a size of 100 requests 116. A size of 0 still gives a non-null block that has
// to be freed. The file and line arguments are not used.
void* MemoryManager::Alloc(int size, const char*, int) {
    Vy::Allocator::ICoreAllocator* allocator = mCachedAllocator;
    if (allocator == nullptr || size < 0) {
        KDB_FAIL("Not enough memory!");
        return nullptr;
    }
    auto* block = static_cast<uint8_t*>(allocator->Alloc(size_t(size) + kHeader, nullptr, 0));
    if (block == nullptr) {
        KDB_FAIL("Not enough memory!");
        return nullptr;
    }
    std::memcpy(block, &allocator, sizeof allocator);
    return block + kHeader;
}

void* MemoryManager::AllocTemp(int size, const char* file, int line) { return Alloc(size, file, line); }

// Always moves to a new block, which may come from a different allocator than the old one. If that
// allocation fails the old block is untouched and still the caller's. The header holds no size, so
// oldSize must be right: going from 64 to 32 copies 32 bytes.
void* MemoryManager::Realloc(const void* block, int oldSize, int newSize, const char* file, int line) {
    void* fresh = Alloc(newSize, file, line);
    if (fresh == nullptr) return nullptr;
    if (block != nullptr) {
        std::memcpy(fresh, block, size_t(oldSize < newSize ? oldSize : newSize));
        Free(const_cast<void*>(block), oldSize);
    }
    return fresh;
}

// Steps back over the header to find the allocator, so the pointer must be exactly one that Alloc
// returned. The size argument is ignored.
void MemoryManager::Free(void* block, int) {
    if (block == nullptr) return;
    uint8_t* start = static_cast<uint8_t*>(block) - kHeader;
    Vy::Allocator::ICoreAllocator* allocator;
    std::memcpy(&allocator, start, sizeof allocator);
    allocator->Free(start, 0);
}

// Returns null for a thread without an entry; the callers then substitute the default allocator.
Vy::Allocator::ICoreAllocator* MemoryManager::LookupAllocator(Vy::Thread::ThreadId thread) const {
    for (int i = 0; i < mThreadCapacity; ++i)
        if (mThreadTable[i].allocator != nullptr && mThreadTable[i].thread == thread) return mThreadTable[i].allocator;
    return nullptr;
}

// Returns the allocator that was in force, so the caller can put it back later. Choosing the
// default removes the thread's entry rather than storing it, which frees a slot for another
// thread.
Vy::Allocator::ICoreAllocator* MemoryManager::SetAllocatorForCurrentThread(Vy::Allocator::ICoreAllocator* allocator) {
    DbLock lock;
    const Vy::Thread::ThreadId self = Vy::Thread::GetThreadId();
    Vy::Allocator::ICoreAllocator* previous = LookupAllocator(self);
    if (previous == nullptr) previous = mDefaultAllocator;
    if (allocator == mDefaultAllocator) {
        RemoveAllocatorForThread(self);
        mCachedThread = kNoThread;
        mCachedAllocator = mDefaultAllocator;
    } else {
        AddAllocatorForThread(self, allocator);
        mCachedThread = self;
        mCachedAllocator = allocator;
    }
    return previous;
}

Vy::Allocator::ICoreAllocator* MemoryManager::GetAllocatorForCurrentThread() {
    DbLock lock;
    const Vy::Thread::ThreadId self = Vy::Thread::GetThreadId();
    if (self == mCachedThread) return mCachedAllocator;
    Vy::Allocator::ICoreAllocator* allocator = LookupAllocator(self);
    if (allocator == nullptr) allocator = mDefaultAllocator;
    // The default is cached too, so a thread without an entry does not scan the table on each
    // push.
    mCachedThread = self;
    mCachedAllocator = allocator;
    return allocator;
}

void MemoryManager::AddAllocatorForThread(Vy::Thread::ThreadId thread, Vy::Allocator::ICoreAllocator* allocator) {
    int freeSlot = -1;
    for (int i = 0; i < mThreadCapacity; ++i) {
        if (mThreadTable[i].allocator != nullptr && mThreadTable[i].thread == thread) {
            mThreadTable[i].allocator = allocator;
            return;
        }
        // The scan goes on past a free slot, because the thread's own entry may come later and
        // must be replaced, not doubled. With slots 0 and 3 free, slot 3 is the one used.
        if (mThreadTable[i].allocator == nullptr) freeSlot = i;
    }
    if (freeSlot < 0) {
        KDB_FAIL("threadAllocator table is full. Cannot add more elements in it.");
        return;
    }
    mThreadTable[freeSlot] = {thread, allocator};
    ++mThreadCount;
}

void MemoryManager::RemoveAllocatorForThread(Vy::Thread::ThreadId thread) {
    for (int i = 0; i < mThreadCapacity; ++i) {
        if (mThreadTable[i].allocator != nullptr && mThreadTable[i].thread == thread) {
            mThreadTable[i] = {kNoThread, nullptr};
            --mThreadCount;
        }
    }
    // Without this, Alloc would go on using the removed allocator from the cache.
    if (thread == mCachedThread) {
        mCachedThread = kNoThread;
        mCachedAllocator = mDefaultAllocator;
    }
}

// Prints free slots as well, with an allocator of 0; addresses are cut to the width of unsigned.
void MemoryManager::DumpThreadTable() {
    KDbPrintf("thread table count is %d\n", mThreadCount);
    KDbPrintf("***********************\n");
    for (int i = 0; i < mThreadCapacity; ++i)
        KDbPrintf("threadid: %d  allocator address %x\n", int(mThreadTable[i].thread),
                  unsigned(reinterpret_cast<uintptr_t>(mThreadTable[i].allocator)));
    KDbPrintf("Cached thread %d and allocator %x\n", int(mCachedThread),
              unsigned(reinterpret_cast<uintptr_t>(mCachedAllocator)));
    KDbPrintf("***********************\n");
}

void SetEngineMemoryManager(IMemoryManager* manager) { sEngineMemoryManager.store(manager); }
IMemoryManager* GetEngineMemoryManager() { return sEngineMemoryManager.load(); }

// Gives null when no manager is installed, so callers handle that like exhausted memory.
void* KDbAlloc(int size, const char* file, int line) {
    IMemoryManager* manager = sEngineMemoryManager.load();
    KDB_ASSERT(manager != nullptr, "No memory manager installed");
    return manager != nullptr ? manager->Alloc(size, file, line) : nullptr;
}

void KDbFree(void* block, int size) {
    IMemoryManager* manager = sEngineMemoryManager.load();
    if (manager != nullptr && block != nullptr) manager->Free(block, size);
}

}  // namespace Vy::Kodb
