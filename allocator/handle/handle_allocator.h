// HandleAllocator: relocatable memory behind lockable handles.
//
// A handle is the address of a small record holding the block's current
// address. Callers lock a handle to get a usable pointer and unlock it after;
// a block whose handle is unlocked may be moved by CompactHandle without
// invalidating the handle. Data blocks come from a GeneralAllocator; the
// records come from a FixedAllocator whose cores come from the same allocator.
//
// The mutex guards the record pool only. A handle's lock count and address
// belong to its user: Lock, Unlock, Realloc and Compact take no lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "allocator/fixed/fixed_allocator.h"
#include "allocator/platform/gvm_mutex.h"

namespace Vy::Allocator {

class GeneralAllocator;

// The record a handle points to. All bits are 0 when a block is attached,
// except the alignment bits of an aligned block.
struct HandleInfo {
    static constexpr uint32_t kLockCountMask = 0x7FFF;  // bits 0-14, read as a signed 15-bit count
    static constexpr uint32_t kLockCountSignBit = 0x4000;
    static constexpr unsigned kAlignmentShift = 15;        // bits 15-22: alignment mod 256
    static constexpr unsigned kAlignmentOffsetShift = 23;  // bits 23-30: alignment offset mod 256

    void* mpData;
    uint32_t mBitfield;

    int32_t LockCount() const {
        const int32_t count = int32_t(mBitfield & kLockCountMask);
        return (count & kLockCountSignBit) ? count - int32_t(kLockCountMask + 1) : count;
    }
    void SetLockCount(int32_t count) {
        mBitfield = (mBitfield & ~kLockCountMask) | (uint32_t(count) & kLockCountMask);
    }
    uint32_t AlignmentBits() const { return (mBitfield >> kAlignmentShift) & 0xFF; }
    uint32_t AlignmentOffsetBits() const { return (mBitfield >> kAlignmentOffsetShift) & 0xFF; }
};

class HandleAllocator {
public:
    using Handle = HandleInfo*;

    static constexpr size_t kDefaultRecordsPerCore = 512;
    // A lock count at or above this reads negative.
    static constexpr uint32_t kMaxLockCount = HandleInfo::kLockCountSignBit;
    enum Option : int32_t { kOptionEnableThreadSafety = 1 };

    explicit HandleAllocator(GeneralAllocator* generalAllocator = nullptr, size_t recordsPerCore = 0);
    HandleAllocator(const HandleAllocator&) = delete;
    HandleAllocator& operator=(const HandleAllocator&) = delete;

    // Destroys the mutex and gives every pool core back; data blocks still
    // attached to handles are not freed.
    virtual ~HandleAllocator();
    // Does nothing once a general allocator is set; false without one.
    virtual bool Init(GeneralAllocator* generalAllocator, size_t recordsPerCore = 0);
    // Destroys the mutex only: existing handles stay usable, by one thread.
    virtual bool Shutdown();
    virtual Handle Malloc(size_t size);
    virtual Handle MallocAligned(size_t size, size_t alignment, size_t alignmentOffset = 0);
    virtual Handle Calloc(size_t count, size_t size);
    // False keeps the handle's block as it was.
    virtual bool Realloc(Handle handle, size_t size);
    // A locked handle is reported and keeps its block and record.
    virtual void Free(Handle handle);
    virtual void* Lock(Handle handle);
    virtual void Unlock(Handle handle);
    // True when the handle is unlocked, that is, when its block could move.
    virtual bool CompactHandle(Handle handle, int flags);
    virtual void Compact();
    // True for an address inside the record area of one of the pool's cores.
    virtual bool ValidateHandle(const void* pointer);
    virtual Handle GetHandleFromData(const void* data);
    virtual int32_t GetLockCount(Handle handle);
    virtual void SetOption(int32_t option, int32_t value);

    GeneralAllocator* GetGeneralAllocator() const { return mpGeneralAllocator; }

private:
    static void* PoolAllocate(size_t size, void* context);
    static void PoolFree(void* core, void* context);
    // Reports a failed check through the general allocator (or as a runtime
    // assertion without one); the caller goes on.
    void Check(bool ok, const char* expression, const char* function, int line) const;
    Handle AttachBlock(void* data, uint32_t bitfield);
    void DestroyMutex();
    // Calls `visit(record)` for every record slot, cores newest first; stops when it returns true.
    template <typename Visitor>
    HandleInfo* FindSlot(Visitor&& visit) const;

    FixedAllocator mHandlePool;
    GeneralAllocator* mpGeneralAllocator = nullptr;
    GVMMutex* mpMutex = nullptr;
    alignas(kGVMMutexStorageAlignment) unsigned char mMutexStorage[kGVMMutexStorageSize];
};

}  // namespace Vy::Allocator
