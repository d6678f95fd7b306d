// The allocator through which every engine block goes. Each block carries
// the allocator that made it in a header word, so whichever thread frees it,
// it goes back to its own allocator. A thread may have an allocator of its
// own (a small table); others use the default. Labels pushed around
// allocations name what is being allocated; they are pushed and popped by
// the holder of the engine lock only.
#pragma once

#include <cstdint>

#include "engine/core/memory/core_allocator.h"
#include "engine/thread/thread_types.h"

namespace Vy::Kodb {

enum MemInfoGlobal : uint32_t {
    KDB_MEMINFO_SETUP = 0,
    KDB_MEMINFO_POOLINIT = 1,
    KDB_MEMINFO_POOLGROW = 2,
};
enum MemInfoDatabase : uint32_t {
    KDB_MEMINFO_DATABASE = 0x1000,
    KDB_MEMINFO_LOAD = 0x1001,
    KDB_MEMINFO_SAVE = 0x1002,
    KDB_MEMINFO_QUERYINDEX = 0x1003,
};
enum MemInfoTable : uint32_t {
    KDB_MEMINFO_TABLECREATE = 0x2000,
    KDB_MEMINFO_TABLEREAD = 0x2001,
    KDB_MEMINFO_TABLEGROW = 0x2002,
    KDB_MEMINFO_ROWCOPY = 0x2003,
    KDB_MEMINFO_TRIGGER = 0x2004,
    KDB_MEMINFO_INDEXCREATE = 0x2005,
    KDB_MEMINFO_QUERYTABLE = 0x2006,
};

class IMemoryManager {
  public:
    virtual void PushMemInfo(MemInfoTable kind, uint32_t dbRef, uint32_t tableRef) = 0;
    virtual void PushMemInfo(MemInfoDatabase kind, uint32_t dbRef) = 0;
    virtual void PushMemInfo(MemInfoGlobal kind) = 0;
    virtual void PopMemInfo() = 0;
    virtual void* Alloc(int size, const char* file, int line) = 0;
    virtual void* AllocTemp(int size, const char* file, int line) = 0;
    virtual void* Realloc(const void* block, int oldSize, int newSize, const char* file, int line) = 0;
    virtual void Free(void* block, int size) = 0;
    virtual ~IMemoryManager() = default;
};

class MemoryManager final : public IMemoryManager {
  public:
    // Without an allocator the host's engine default allocator is used.
    MemoryManager(int labelCapacity, unsigned threadCapacity, Vy::Allocator::ICoreAllocator* allocator);
    ~MemoryManager() override;
    MemoryManager(const MemoryManager&) = delete;
    MemoryManager& operator=(const MemoryManager&) = delete;

    void PushMemInfo(MemInfoTable kind, uint32_t dbRef, uint32_t tableRef) override;
    void PushMemInfo(MemInfoDatabase kind, uint32_t dbRef) override;
    void PushMemInfo(MemInfoGlobal kind) override;
    void PopMemInfo() override;
    void* Alloc(int size, const char* file, int line) override;
    void* AllocTemp(int size, const char* file, int line) override;
    void* Realloc(const void* block, int oldSize, int newSize, const char* file, int line) override;
    void Free(void* block, int size) override;

    Vy::Allocator::ICoreAllocator* SetAllocatorForCurrentThread(Vy::Allocator::ICoreAllocator* allocator);
    Vy::Allocator::ICoreAllocator* GetAllocatorForCurrentThread();
    void AddAllocatorForThread(Vy::Thread::ThreadId thread, Vy::Allocator::ICoreAllocator* allocator);
    void RemoveAllocatorForThread(Vy::Thread::ThreadId thread);
    void DumpThreadTable();

    int GetPushCount() const { return mCurrentPush; }
    Vy::Allocator::ICoreAllocator* GetDefaultAllocator() const { return mDefaultAllocator; }

  private:
    struct Label {
        uint32_t kind;
        uint32_t firstRef;
        uint32_t secondRef;
    };
    struct ThreadSlot {
        Vy::Thread::ThreadId thread;
        Vy::Allocator::ICoreAllocator* allocator;  // null: free slot
    };

    void Push(uint32_t kind, uint32_t firstRef, uint32_t secondRef);
    Vy::Allocator::ICoreAllocator* LookupAllocator(Vy::Thread::ThreadId thread) const;

    int mLabelCapacity;
    int mCurrentPush = 0;
    Label* mLabels = nullptr;
    int mThreadCapacity;
    int mThreadCount = 0;
    ThreadSlot* mThreadTable = nullptr;
    Vy::Thread::ThreadId mCachedThread;
    Vy::Thread::ThreadId mPushThread;
    Vy::Allocator::ICoreAllocator* mCachedAllocator;
    Vy::Allocator::ICoreAllocator* mDefaultAllocator;
};

// The memory manager installed at engine set-up.
void SetEngineMemoryManager(IMemoryManager* manager);
IMemoryManager* GetEngineMemoryManager();

// Allocation through the installed manager with the caller's file and line.
void* KDbAlloc(int size, const char* file, int line);
void KDbFree(void* block, int size);

// Pushes a label for one scope.
class MemLabel {
  public:
    explicit MemLabel(MemInfoGlobal kind) : mManager(GetEngineMemoryManager()) {
        if (mManager != nullptr) mManager->PushMemInfo(kind);
    }
    MemLabel(MemInfoDatabase kind, uint32_t dbRef) : mManager(GetEngineMemoryManager()) {
        if (mManager != nullptr) mManager->PushMemInfo(kind, dbRef);
    }
    MemLabel(MemInfoTable kind, uint32_t dbRef, uint32_t tableRef) : mManager(GetEngineMemoryManager()) {
        if (mManager != nullptr) mManager->PushMemInfo(kind, dbRef, tableRef);
    }
    ~MemLabel() {
        if (mManager != nullptr) mManager->PopMemInfo();
    }
    MemLabel(const MemLabel&) = delete;
    MemLabel& operator=(const MemLabel&) = delete;

  private:
    IMemoryManager* mManager;
};

}  // namespace Vy::Kodb

#define KDB_ALLOC(size) ::Vy::Kodb::KDbAlloc(int(size), __FILE__, __LINE__)
